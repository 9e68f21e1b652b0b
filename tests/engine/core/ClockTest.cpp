#include <gtest/gtest.h>

#include "engine/core/Clock.h"

TEST(Clock, readingsNeverDecrease) {
    uint64_t previous = Tolm::clock();
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = Tolm::clock();
        ASSERT_GE(now, previous);
        previous = now;
    }
}
