#pragma once
// The byte counter of one transfer, shared (through std::shared_ptr) by the job that
// shows progress and the engine threads that move the bytes. For an upload it holds
// the bytes of accepted parts plus what each part's current attempt has sent; for a
// download the bytes in the partial file. Every operation is one short critical
// section and calls nothing outside the counter while it holds the lock.

#include <cstdint>
#include <map>
#include <mutex>

namespace fw {

class ProgressCounter {
public:
    ProgressCounter() = default;
    ProgressCounter(const ProgressCounter&) = delete;
    ProgressCounter& operator=(const ProgressCounter&) = delete;

    // Finished bytes plus the bytes of every part in flight: the one value readers use.
    int64_t total() const;

    // The bytes the current attempt of this part has sent so far; 0 after a failed
    // attempt, so a retried part counts again from its first byte.
    void setInflight(int part, int64_t bytes);

    // The service accepted the part: its in-flight bytes give way to its planned length.
    void finish(int part, int64_t length);

    // A download's bytes so far; forgets any in-flight parts.
    void setDone(int64_t bytes);

private:
    mutable std::mutex mutex_;
    int64_t done_ = 0;
    std::map<int, int64_t> inflight_;
};

}  // namespace fw
