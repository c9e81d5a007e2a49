#pragma once
#include "local_service.h"

#include <condition_variable>
#include <mutex>

namespace fw::local {

// Every request the server saw, in arrival order, with its answer's status.
class RequestLog {
public:
    static constexpr int64_t keptBodyLimit = 64 * 1024;

    // Appends the request and returns its sequence number.
    uint64_t record(LoggedRequest entry);
    void setOutcome(uint64_t sequence, int status, bool dropped);
    void setHeld(uint64_t sequence, bool held);

    std::vector<LoggedRequest> all() const;
    std::vector<LoggedRequest> matching(const std::string &method,
                                        const std::string &pathPattern) const;
    // Waits for n matching requests that have an outcome or are held.
    bool waitFor(const std::string &method, const std::string &pathPattern, int n,
                 std::chrono::milliseconds timeout) const;
    void clear();

private:
    int countLocked(const std::string &method, const std::string &pathPattern) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<LoggedRequest> entries_;
    uint64_t nextSequence_ = 1;
};

}  // namespace fw::local
