#pragma once
// Work that a D-Bus method starts but must not run inside the call. Qt sends a method's
// answer when it returns; work that opens a dialog runs an event loop of its own, and the
// caller (a panel, a second start) would wait for the answer until the dialog closed, or
// time out, while a second call opened a second dialog.

#include <QObject>
#include <QTimer>

#include <functional>

namespace fw {

// Runs work from the event loop once the current call has returned, so after its answer;
// not at all when context is gone by then.
inline void runAfterTheAnswer(QObject* context, std::function<void()> work) {
    QTimer::singleShot(0, context, std::move(work));
}

}  // namespace fw
