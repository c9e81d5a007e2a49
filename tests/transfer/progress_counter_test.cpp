/*
 * Checks that a counter's total is the finished bytes plus the latest report of each part still in
 * flight, first on one thread and then with eight writers and a reader at once. setInflight
 * replaces a part's earlier report, finish swaps that report for the part's planned length, and
 * setDone sets the finished bytes and drops what was in flight.
 */
#include "transfer/progress_counter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace fw {
namespace {

TEST(ProgressCounter, UploadPartsInFlightRetriedAndFinished) {
    ProgressCounter counter;
    EXPECT_EQ(counter.total(), 0);

    // A retried part starts again from its first byte.
    counter.setInflight(3, 100);
    counter.setInflight(3, 40);
    EXPECT_EQ(counter.total(), 40);

    // A failed attempt leaves an entry of 0 until the part is finished.
    counter.setInflight(3, 0);
    EXPECT_EQ(counter.total(), 0);
    counter.finish(3, 64);
    EXPECT_EQ(counter.total(), 64) << "the planned length counts, not the last report";

    counter.finish(9, 6);
    EXPECT_EQ(counter.total(), 70) << "a part never in flight only adds its length";
}

TEST(ProgressCounter, FourPartsInFlight) {
    ProgressCounter counter;
    counter.setDone(1000);
    counter.setInflight(1, 10);
    counter.setInflight(2, 20);
    counter.setInflight(3, 30);
    counter.setInflight(4, 40);
    EXPECT_EQ(counter.total(), 1100);
    // Part 2's 20 bytes give way to its 64, so the total moves from 1100 to 1144.
    counter.finish(2, 64);
    EXPECT_EQ(counter.total(), 1000 + 64 + 10 + 30 + 40);
}

TEST(ProgressCounter, SetDoneForgetsPartsInFlight) {
    ProgressCounter counter;
    counter.setInflight(1, 500);
    counter.setInflight(2, 700);
    // The 1200 bytes in flight are dropped, not added to the 42.
    counter.setDone(42);
    EXPECT_EQ(counter.total(), 42);
}

TEST(ProgressCounter, WritersOnManyThreadsLoseNothing) {
    ProgressCounter counter;
    constexpr int parts = 8;
    constexpr int reports = 20000;
    std::vector<std::thread> threads;
    for (int part = 1; part <= parts; ++part) {
        threads.emplace_back([&counter, part] {
            for (int sent = 1; sent <= reports; ++sent) counter.setInflight(part, sent);
            counter.finish(part, reports);
        });
    }
    // Reads while the writers run. A part counted both as in flight and as finished could push the
    // sum above 8 × 20000 = 160000.
    threads.emplace_back([&counter] {
        for (int i = 0; i < reports; ++i) {
            const int64_t total = counter.total();
            ASSERT_GE(total, 0);
            ASSERT_LE(total, int64_t{parts} * reports);
        }
    });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter.total(), int64_t{parts} * reports);
}

}  // namespace
}  // namespace fw
