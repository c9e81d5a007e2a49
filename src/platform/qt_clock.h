#pragma once
// Real time and QTimer timers on the main thread.

#include "platform/desktop_services.h"

namespace fw {

// Every wait the application gives in seconds (the inbox pause, the sign-in poll
// intervals, the "Copied" mark) must last at least its length. Qt's default coarse
// timers may fire up to 5 % early, so each call runs on a precise single-shot timer, a
// child of the application object until it has fired.
class QtClock : public Clock {
public:
    QDateTime now() const override;
    CallHandle callAfter(std::chrono::milliseconds delay, std::function<void()> fn) override;
};

}  // namespace fw
