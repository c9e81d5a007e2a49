#pragma once
// Wake from sleep: logind's PrepareForSleep(false) on the system bus, taken only from the
// owner of org.freedesktop.login1.

#include "platform/desktop_services.h"

namespace fw {

class Login1WakeWatcher : public WakeWatcher {
    Q_OBJECT
public:
    explicit Login1WakeWatcher(QObject* parent = nullptr);
    bool isWatching() const { return watching_; }

private slots:
    void onPrepareForSleep(bool goingToSleep);

private:
    bool watching_ = false;
};

}  // namespace fw
