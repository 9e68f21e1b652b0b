/*
 * Checks the clock's origin, its unit and that it never runs backwards within a thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Clock.h"

namespace {
// Nothing else in this program reads the clock before its static initialisers run.
const uint64_t firstReading = Tolm::clock();
}  // namespace

TEST(Clock, FirstReadingIsZeroAndLaterOnesCountMicroseconds) {
    EXPECT_EQ(firstReading, 0u);
    const uint64_t before = Tolm::clock();
    const int64_t beforeMs = Tolm::clockMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The bounds pin the unit: a 20 ms sleep is 20000 microseconds, while a count in milliseconds
    // would give about 20 and one in nanoseconds at least 20000000.
    const uint64_t elapsed = Tolm::clock() - before;
    EXPECT_GE(elapsed, 20000u);
    EXPECT_LT(elapsed, 5000000u);
    EXPECT_GE(Tolm::clockMs() - beforeMs, 19);
}

TEST(Clock, ReadingsNeverDecreaseOnAnyThread) {
    auto check = [] {
        // Local to each run of the lambda, so readings are not compared across threads.
        uint64_t previous = Tolm::clock();
        for (int i = 0; i < 20000; ++i) {
            const uint64_t now = Tolm::clock();
            ASSERT_GE(now, previous);
            previous = now;
        }
    };
    std::thread other(check);
    check();
    other.join();
}
