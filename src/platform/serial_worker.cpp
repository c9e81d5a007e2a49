/*
 * Runs queued functions one at a time on a detached thread. The queue and its flags sit in a State
 * shared with that thread and are touched only under its mutex. enqueue() wakes the loop, and the
 * loop signals idle once the queue is empty, which is what drain() waits for.
 */
#include "platform/serial_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace fw {

struct SerialWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> queue;
    // True while a call already taken off the queue runs; without it drain() would see an empty
    // queue and return too early.
    bool busy = false;
    bool stopping = false;

    void loop() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping, and nothing left to run
            std::function<void()> next = std::move(queue.front());
            queue.pop_front();
            busy = true;
            // Unlocked during the call, so that enqueue() and a drain() reaching its bound are not
            // held up by a slow one.
            lock.unlock();
            next();
            lock.lock();
            busy = false;
            if (queue.empty()) idle.notify_all();
        }
    }
};

SerialWorker::SerialWorker(std::chrono::milliseconds exitWait)
    : exitWait_(exitWait), state_(std::make_shared<State>()) {
    // The thread holds the state itself, so that it may outlive this object when a call
    // hangs past the destructor's wait.
    std::thread([state = state_] { state->loop(); }).detach();
}

SerialWorker::~SerialWorker() {
    drain(exitWait_);
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_all();
}

bool SerialWorker::drain(std::chrono::milliseconds bound) {
    std::unique_lock lock(state_->mutex);
    return state_->idle.wait_for(lock, bound, [&] { return state_->queue.empty() && !state_->busy; });
}

void SerialWorker::enqueue(std::function<void()> fn) {
    std::lock_guard lock(state_->mutex);
    state_->queue.push_back(std::move(fn));
    state_->wake.notify_all();
}

}  // namespace fw
