#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace fw::local {

// Holds matching requests until the test releases them.
class RequestGate {
public:
    void hold(std::string method, std::string pathPattern);
    void releaseAll();
    // Blocks while the request matches a gate that is set; `onHold` is told
    // true when the request starts waiting and false when it goes on.
    void passThrough(const std::string &method, const std::string &path,
                     const std::function<void(bool)> &onHold);
    int heldCount() const;
    bool waitForHeld(int n, std::chrono::milliseconds timeout) const;

private:
    bool matchesLocked(const std::string &method, const std::string &path) const;

    struct Gate {
        std::string method;
        std::string pathPattern;
    };
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Gate> gates_;
    uint64_t generation_ = 0;  // bumped by every release
    int held_ = 0;
};

}  // namespace fw::local
