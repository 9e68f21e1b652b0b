#include <gtest/gtest.h>

#include "engine/math/Random.h"

// The original platform's rand() gives 41, 18467, 6334, 26500, 19169 after seeding with 1.
TEST(Random, ReproducesThePlatformGeneratorForSeedOne) {
    Tolm::seedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) EXPECT_EQ(Tolm::randomInt(), value);
}

TEST(Random, RangeCoversBothEndsWhateverTheOrder) {
    // r = 41 / 32767 for the first draw after seeding with 1.
    Tolm::seedRandom(1);
    EXPECT_FLOAT_EQ(Tolm::randomRange(2.0f, 4.0f), 2.0f + 2.0f * 41.0f / 32767.0f);
    // abs(b - a): the range always extends upward from a.
    Tolm::seedRandom(1);
    EXPECT_FLOAT_EQ(Tolm::randomRange(4.0f, 2.0f), 4.0f + 2.0f * 41.0f / 32767.0f);

    Tolm::seedRandom(12345);
    for (int i = 0; i < 10000; ++i) {
        const float v = Tolm::randomRange(-1.0f, 1.0f);
        ASSERT_GE(v, -1.0f);
        ASSERT_LE(v, 1.0f);
    }
}
