#include "platform/qt_clock.h"

#include <QCoreApplication>
#include <QTimer>

namespace fw {

QDateTime QtClock::now() const { return QDateTime::currentDateTimeUtc(); }

Clock::CallHandle QtClock::callAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto handle = std::make_shared<Call>();
    // The application object as context: the call runs on the main thread whichever
    // thread scheduled it.
    QTimer::singleShot(delay, QCoreApplication::instance(), [handle, fn = std::move(fn)] {
        if (!handle->cancelled()) fn();
    });
    return handle;
}

}  // namespace fw
