#pragma once
// Fire-and-forget work that must outlive the job that started it (the abort of a failed
// upload), run on a few process-wide worker threads.
//
// Why a worker of our own instead of detached threads: a detached thread still inside
// libcurl when the process exits races static destruction and curl's global clean-up.
// This worker is stopped and joined at a known moment instead: main() calls
// shutdownBackgroundTasks() before it tears libcurl down, and if it does not, the
// worker's own static destructor does the same (it is made after the transport's
// statics, because every task it runs follows a request, so it is destroyed first).
// A task gets a stop token that is requested only at shutdown, never by a job.

#include <chrono>
#include <functional>
#include <stop_token>

namespace fw {

using BackgroundTask = std::function<void(std::stop_token)>;

// Queues the task; it starts after the tasks queued before it, up to four at once.
// Errors it throws are dropped. After shutdown the task is dropped unrun.
void runInBackground(BackgroundTask task);

// Blocks until every task queued so far has ended (tests use it so one test's abort
// never lands in the next test's request log).
void waitForBackgroundTasks();

// Gives queued and running tasks up to `grace` to end, then stops the running one
// through its stop token, drops the rest and joins the worker. Later calls do nothing.
void shutdownBackgroundTasks(std::chrono::milliseconds grace = std::chrono::milliseconds(0));

}  // namespace fw
