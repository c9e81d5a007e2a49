/*
 * Sums finished and in-flight bytes under one mutex; finish moves a part between the two in a
 * single locked step, so total() never counts it twice or misses it.
 */
#include "transfer/progress_counter.h"

namespace fw {

int64_t ProgressCounter::total() const {
    std::lock_guard lock(mutex_);
    int64_t sum = done_;
    for (const auto& [part, bytes] : inflight_) sum += bytes;
    return sum;
}

void ProgressCounter::setInflight(int part, int64_t bytes) {
    std::lock_guard lock(mutex_);
    inflight_[part] = bytes;
}

void ProgressCounter::finish(int part, int64_t length) {
    std::lock_guard lock(mutex_);
    inflight_.erase(part);
    done_ += length;
}

void ProgressCounter::setDone(int64_t bytes) {
    std::lock_guard lock(mutex_);
    done_ = bytes;
    inflight_.clear();
}

}  // namespace fw
