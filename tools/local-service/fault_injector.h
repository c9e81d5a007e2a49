#pragma once
#include "local_service.h"

#include <mutex>

namespace fw::local {

// What the faults that fired for one request ask of its handling.
struct FaultDecision {
    std::chrono::milliseconds delay{0};
    std::optional<FaultAction> action;  // never a Delay
};

class FaultInjector {
public:
    void add(FaultRule rule);
    void clear();
    // Counts the request against every matching rule and says what fires.
    FaultDecision decide(const std::string &method, const std::string &path);

private:
    struct Entry {
        FaultRule rule;
        int seen = 0;
    };
    std::mutex mutex_;
    std::vector<Entry> rules_;
};

}  // namespace fw::local
