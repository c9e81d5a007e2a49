/*
 * Two tasks are queued, the first blocked until the test lets go, and the second must still finish
 * within five seconds.
 */
#include "transfer/background_tasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace fw {
namespace {

using namespace std::chrono_literals;

TEST(BackgroundTasks, ASlowTaskDoesNotHoldUpTheOnesQueuedAfterIt) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> secondRan;
    runInBackground([released](std::stop_token) { released.wait(); });
    runInBackground([&secondRan](std::stop_token) { secondRan.set_value(); });
    EXPECT_EQ(secondRan.get_future().wait_for(5s), std::future_status::ready);
    // The first task returns only after this, so it must precede the final wait.
    release.set_value();
    waitForBackgroundTasks();
}

}  // namespace
}  // namespace fw
