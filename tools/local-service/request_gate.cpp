/*
 * Parks requests that match a gate until a release. A request compares itself with the gates on
 * entry, notes the generation and sleeps until releaseAll raises it. One mutex guards the gates,
 * generation and held count, and one condition variable wakes both parked requests and tests
 * waiting on the count.
 */
#include "request_gate.h"

#include "path_glob.h"

namespace fw::local {

void RequestGate::hold(std::string method, std::string pathPattern) {
    std::lock_guard lock(mutex_);
    gates_.push_back({std::move(method), std::move(pathPattern)});
}

void RequestGate::releaseAll() {
    std::lock_guard lock(mutex_);
    gates_.clear();
    // Parked requests watch this number, not the gates, so they go on even if the same gate is set
    // again before they wake.
    ++generation_;
    changed_.notify_all();
}

bool RequestGate::matchesLocked(const std::string &method, const std::string &path) const {
    for (const auto &gate : gates_)
        if (methodMatches(gate.method, method) && globMatch(gate.pathPattern, path)) return true;
    return false;
}

// `onHold(true)` runs with the mutex held, so the callback must not call this gate;
// `onHold(false)` runs after the unlock.
void RequestGate::passThrough(const std::string &method, const std::string &path,
                              const std::function<void(bool)> &onHold) {
    std::unique_lock lock(mutex_);
    if (!matchesLocked(method, path)) return;
    const auto generation = generation_;
    // Marked held before the count rises, so a test that saw the count also
    // sees the request as held in the log.
    onHold(true);
    ++held_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return generation_ != generation; });
    --held_;
    changed_.notify_all();
    lock.unlock();
    onHold(false);
}

int RequestGate::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_;
}

bool RequestGate::waitForHeld(int n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return held_ >= n; });
}

}  // namespace fw::local
