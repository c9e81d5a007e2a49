#pragma once
// Real time and QTimer timers on the main thread.

#include "platform/desktop_services.h"

namespace fw {

class QtClock : public Clock {
public:
    QDateTime now() const override;
    CallHandle callAfter(std::chrono::milliseconds delay, std::function<void()> fn) override;
};

}  // namespace fw
