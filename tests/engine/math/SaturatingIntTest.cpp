/*
 * Checks, through one table, that a double loses its fraction when it fits 32 bits, stops at the
 * nearer limit when it does not, and becomes 0 when it is not a number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/math/SaturatingInt.h"

TEST(SaturatingInt, TruncatesInRangeAndSaturatesBeyondIt) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        double value;
        int32_t expected;
    };
    // A plain cast is undefined for values beyond the range and for NaN, so those rows pin down
    // results the language does not promise.
    const Case cases[] = {
        {2.7, 2},
        {-2.7, -2},
        {-0.5, 0},
        {2147483646.9, 2147483646},
        {-2147483647.9, -2147483647},
        // 2147483647 as a float is 2^31: beyond the range.
        {static_cast<double>(2147483647.0f), kMax},
        {1e30, kMax},
        {-1e30, kMin},
        {-2147483648.0, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Tolm::saturatingInt(c.value), c.expected) << c.value;
}
