#pragma once
// The one way the model runs blocking work (engine calls, requests) off the main thread:
// the work runs on a worker of the model's pool with a stop token, and its outcome comes
// back on the main thread through the context object's event queue. A cancelled task
// still delivers its outcome (usually the cancellation error); callers that replaced the
// request compare a generation number or the handle before they publish.

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <variant>

namespace fw {

class TaskHandle {
public:
    void cancel() { stop_.request_stop(); }
    bool isCancelled() const { return stop_.stop_requested(); }
    std::stop_token token() const { return stop_.get_token(); }

private:
    std::stop_source stop_;
};
using Task = std::shared_ptr<TaskHandle>;

template <class R>
struct Outcome {
    std::optional<R> value;
    std::exception_ptr error;
    bool ok() const { return !error; }
};
using Done = std::monostate;  // the value of work that returns nothing

namespace detail {
// Runs fn on a worker thread of the model's pool (large enough for every job at once);
// the task is remembered so that shutdown can ask it to stop.
void startOnWorker(const std::shared_ptr<TaskHandle>& task, std::function<void()> fn);
}  // namespace detail

// Every task started so far is asked to stop and given up to `grace` to end. Called once
// by the shell before it tears the transport down.
void shutdownModelWorkers(std::chrono::milliseconds grace);

// Runs work(stop) off the main thread and calls deliver(outcome) on context's thread.
// If context is gone by then, the outcome is dropped.
template <class Work, class Deliver>
Task runOffMain(QObject* context, Work work, Deliver deliver) {
    using Raw = std::invoke_result_t<Work, std::stop_token>;
    using R = std::conditional_t<std::is_void_v<Raw>, Done, Raw>;
    auto task = std::make_shared<TaskHandle>();
    detail::startOnWorker(task, [task, context, work = std::move(work), deliver = std::move(deliver)]() mutable {
        auto outcome = std::make_shared<Outcome<R>>();
        try {
            if constexpr (std::is_void_v<Raw>) {
                work(task->token());
                outcome->value = Done{};
            } else {
                outcome->value = work(task->token());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            context, [deliver = std::move(deliver), outcome]() mutable { deliver(std::move(*outcome)); },
            Qt::QueuedConnection);
    });
    return task;
}

}  // namespace fw
