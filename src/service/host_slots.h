#pragma once
// At most N requests at a time to one host on the shared connections, as a browser-style
// session would allow; waiting for a slot stops when the request is cancelled.

#include <condition_variable>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>

namespace fw {

class HostSlots {
public:
    explicit HostSlots(int perHost) : perHost_(perHost) {}

    class Slot {
    public:
        // Throws the cancellation error when stop is requested while waiting.
        Slot(HostSlots& owner, std::string host, std::stop_token stop);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        HostSlots& owner_;
        std::string host_;
    };

private:
    int perHost_;
    std::mutex mutex_;
    std::condition_variable_any freed_;
    std::map<std::string, int> inUse_;
};

}  // namespace fw
