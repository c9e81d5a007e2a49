#include "transfer/retry_wait.h"

#include <condition_variable>
#include <mutex>

namespace fw {

bool sleepUnlessStopped(std::chrono::milliseconds delay, std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    // Nobody notifies: the wait ends by its time or by the stop request.
    never.wait_for(lock, stop, delay, [] { return false; });
    return !stop.stop_requested();
}

}  // namespace fw
