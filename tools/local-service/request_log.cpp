/*
 * Keeps the requests in memory, and lets tests search them or wait for them. record gives an entry
 * its sequence number, by which setHeld and setOutcome find it later. One mutex guards the list,
 * changes wake the waiters so that they count again, and searches return copies that later changes
 * do not touch.
 */
#include "request_log.h"

#include "path_glob.h"

#include <algorithm>
#include <cctype>

namespace fw::local {

std::optional<std::string> LoggedRequest::header(std::string_view name) const {
    for (const auto &[key, value] : headers) {
        // Besides saving work, this keeps std::equal inside `name`, since it is given no end for
        // the second range.
        if (key.size() != name.size()) continue;
        if (std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return value;
    }
    return std::nullopt;
}

uint64_t RequestLog::record(LoggedRequest entry) {
    std::lock_guard lock(mutex_);
    // Numbered under the same lock as the append, so list order and number order agree.
    entry.sequence = nextSequence_++;
    entries_.push_back(std::move(entry));
    changed_.notify_all();
    return entries_.back().sequence;
}

void RequestLog::setOutcome(uint64_t sequence, int status, bool dropped) {
    std::lock_guard lock(mutex_);
    // Searches from the back because the entry is usually recent. If clear has removed it, nothing
    // is changed.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->sequence != sequence) continue;
        it->status = status;
        it->dropped = dropped;
        it->held = false;
        break;
    }
    changed_.notify_all();
}

void RequestLog::setHeld(uint64_t sequence, bool held) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->sequence != sequence) continue;
        it->held = held;
        break;
    }
    changed_.notify_all();
}

std::vector<LoggedRequest> RequestLog::all() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<LoggedRequest> RequestLog::matching(const std::string &method,
                                                const std::string &pathPattern) const {
    std::lock_guard lock(mutex_);
    std::vector<LoggedRequest> result;
    for (const auto &entry : entries_)
        if (methodMatches(method, entry.method) && globMatch(pathPattern, entry.path))
            result.push_back(entry);
    return result;
}

// The caller holds the mutex. A request recorded but neither held nor answered does not count:
// with one entry at status 200, one held and one just recorded, the result is 2.
int RequestLog::countLocked(const std::string &method, const std::string &pathPattern) const {
    int count = 0;
    for (const auto &entry : entries_)
        if (methodMatches(method, entry.method) && globMatch(pathPattern, entry.path) &&
            (entry.held || entry.status != 0 || entry.dropped))
            ++count;
    return count;
}

bool RequestLog::waitFor(const std::string &method, const std::string &pathPattern, int n,
                         std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so a count already reached returns at once; a
    // timeout returns false.
    return changed_.wait_for(lock, timeout, [&] {
        return countLocked(method, pathPattern) >= n;
    });
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    // `nextSequence_` is left alone, so a late outcome for a removed entry cannot land on a newer
    // one.
    entries_.clear();
    changed_.notify_all();
}

}  // namespace fw::local
