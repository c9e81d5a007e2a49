#pragma once
// One worker thread that runs calls in the order they were given, each waited for by
// its caller for at most a bound. A call that outlives its bound still runs, in order,
// after the ones before it: a late save can never land after a later delete. Used for
// the Secret Service, whose blocking calls can wait for a locked or hung daemon.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace fw {

class SerialWorker {
public:
    // exitWait: how long the destructor waits for calls still queued before it lets the
    // thread go on alone (a hung call must not hang the program's exit either).
    explicit SerialWorker(std::chrono::milliseconds exitWait = std::chrono::seconds(3));
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Queues fn and returns its future result at once.
    template <class T>
    std::shared_future<T> submit(std::function<T()> fn) {
        auto task = std::make_shared<std::packaged_task<T()>>(std::move(fn));
        std::shared_future<T> result = task->get_future().share();
        enqueue([task] { (*task)(); });
        return result;
    }

    // Queues fn and waits up to bound for its result; none when the bound passed first.
    template <class T>
    std::optional<T> run(std::chrono::milliseconds bound, std::function<T()> fn) {
        return waitFor(submit(std::move(fn)), bound);
    }

    // A submitted call's result when it is there within bound; none otherwise.
    template <class T>
    static std::optional<T> waitFor(const std::shared_future<T>& result, std::chrono::milliseconds bound) {
        if (result.wait_for(bound) != std::future_status::ready) return std::nullopt;
        return result.get();
    }

    // Waits until every queued call has run, at most bound; true when they all did.
    bool drain(std::chrono::milliseconds bound);

private:
    struct State;
    void enqueue(std::function<void()> fn);
    std::chrono::milliseconds exitWait_;
    std::shared_ptr<State> state_;
};

}  // namespace fw
