/*
 * Combines the fault rules into one decision per request, counting matches per rule under a single
 * mutex.
 */
#include "fault_injector.h"

#include "path_glob.h"

namespace fw::local {

void FaultInjector::add(FaultRule rule) {
    std::lock_guard lock(mutex_);
    rules_.push_back({std::move(rule), 0});
}

void FaultInjector::clear() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

FaultDecision FaultInjector::decide(const std::string &method, const std::string &path) {
    std::lock_guard lock(mutex_);
    FaultDecision decision;
    for (auto &entry : rules_) {
        const auto &rule = entry.rule;
        if (!methodMatches(rule.method, method) || !globMatch(rule.pathPattern, path)) continue;
        // The match counts even if the rule stays quiet or loses to an earlier action. With skip 1
        // and count 2, index 0 passes, 1 and 2 fire, and 3 passes again.
        const int index = entry.seen++;
        if (index < rule.skip) continue;
        if (rule.count >= 0 && index >= rule.skip + rule.count) continue;
        if (const auto *delay = std::get_if<fault::Delay>(&rule.action)) {
            decision.delay += delay->duration;
        } else if (!decision.action) {
            decision.action = rule.action;
        }
    }
    return decision;
}

}  // namespace fw::local
