/*
 * Counts running requests per host: a Slot waits for room when constructed and gives its place
 * back when destroyed.
 */
#include "service/host_slots.h"

#include "service/errors.h"

namespace fw {

HostSlots::Slot::Slot(HostSlots& owner, std::string host, std::stop_token stop)
    : owner_(owner), host_(std::move(host)) {
    std::unique_lock lock(owner_.mutex_);
    const bool got = owner_.freed_.wait(lock, stop, [&] { return owner_.inUse_[host_] < owner_.perHost_; });
    // A throwing constructor means no destructor runs, so the count must not have been raised yet.
    if (!got) throw TransportError::cancelledError();
    ++owner_.inUse_[host_];
}

HostSlots::Slot::~Slot() {
    {
        std::lock_guard lock(owner_.mutex_);
        if (--owner_.inUse_[host_] == 0) owner_.inUse_.erase(host_);
    }
    // Waiters for all hosts share one condition; waking a single one might pick a host that is
    // still full.
    owner_.freed_.notify_all();
}

}  // namespace fw
