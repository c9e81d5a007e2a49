/*
 * Runs queued tasks on a fixed set of threads owned by one function-local static. submit appends
 * under the mutex, each loop takes from the front and runs the task unlocked, and shutdown closes
 * the queue for good before it joins. One condition variable announces new work, finished work and
 * closing alike.
 */
#include "transfer/background_tasks.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace fw {

namespace {

// Aborts wait up to their idle limit each; a few side by side keep one slow abort from
// holding up the rest.
constexpr int kWorkers = 4;

class BackgroundWorker {
public:
    BackgroundWorker() {
        for (int i = 0; i < kWorkers; ++i) threads_.emplace_back([this](std::stop_token stop) { loop(stop); });
    }
    ~BackgroundWorker() { shutdown(std::chrono::milliseconds(0)); }
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    void submit(BackgroundTask task) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return;
            queue_.push_back(std::move(task));
        }
        // A single wake-up could go to a waitIdle caller instead of a worker.
        changed_.notify_all();
    }

    void waitIdle() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || (queue_.empty() && busy_ == 0); });
    }

    void shutdown(std::chrono::milliseconds grace) {
        {
            std::unique_lock lock(mutex_);
            if (closed_) return;
            // Waiting releases the mutex, so workers go on meanwhile; with a grace of 500 ms and
            // the last task done after 120 ms, it ends at 120.
            changed_.wait_for(lock, grace, [&] { return queue_.empty() && busy_ == 0; });
            closed_ = true;
            queue_.clear();
        }
        changed_.notify_all();
        for (auto& thread : threads_) thread.request_stop();
        for (auto& thread : threads_)
            if (thread.joinable()) thread.join();
    }

private:
    void loop(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, stop, [&] { return !queue_.empty(); });
            // A stop can end the wait with the queue empty, when front() must not be called.
            if (stop.stop_requested()) return;
            BackgroundTask task = std::move(queue_.front());
            queue_.pop_front();
            // Counted under the same lock as the pop, so no waiter sees an empty queue and busy_
            // at 0 before this task has run.
            ++busy_;
            lock.unlock();
            try {
                task(stop);
            } catch (...) {
                // Fire and forget: nobody is left to hear about it.
            }
            lock.lock();
            --busy_;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<BackgroundTask> queue_;
    int busy_ = 0;
    bool closed_ = false;
    std::vector<std::jthread> threads_;  // last: they start once the state above exists
};

BackgroundWorker& worker() {
    static BackgroundWorker instance;
    return instance;
}

}  // namespace

void runInBackground(BackgroundTask task) { worker().submit(std::move(task)); }

void waitForBackgroundTasks() { worker().waitIdle(); }

void shutdownBackgroundTasks(std::chrono::milliseconds grace) { worker().shutdown(grace); }

}  // namespace fw
