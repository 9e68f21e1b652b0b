/*
 * Checks how a time is turned into two key indices and a mixing fraction, and how keys are then
 * mixed. A table of cases covers tracks with one key per frame and tracks with listed frames,
 * including times that are negative, huge or not numbers. Two further tests cover quaternion
 * mixing, empty tracks and the rules for a valid frame list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scene/KeySampling.h"

namespace {

using Tolm::KeyPosition;

struct PositionCase {
    std::string name;
    // The test does not pass this on when frames is filled; there the list alone sets the length.
    int keyCount;                        // per-frame track when frames is empty
    std::vector<std::uint16_t> frames;   // key-reduced track otherwise
    float time;
    KeyPosition expected;
};

// GoogleTest finds this by argument type and prints the name in place of the raw bytes.
void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class KeyPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(KeyPositionTest, SamplesTheExpectedKeys) {
    const PositionCase& c = GetParam();
    const KeyPosition at = c.frames.empty() ? Tolm::perFramePosition(c.keyCount, c.time)
                                            : Tolm::reducedPosition(c.frames, c.time);
    EXPECT_EQ(at.i0, c.expected.i0);
    EXPECT_EQ(at.i1, c.expected.i1);
    EXPECT_NEAR(at.f, c.expected.f, 1e-5f);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The reduced track wraps at its last frame: 45.5 - 40 = 5.5, which is 0.55 of the span from 0 to
// 10. At 25 it is (25 - 10) / 30 = 0.5 of the second span. The huge time, 3.0e9, does not fit a
// 32-bit int and is expected to give the start of the track, like NaN and infinity.
INSTANTIATE_TEST_SUITE_P(
    KeySampling, KeyPositionTest,
    ::testing::Values(
        // The loop of five keys is four frames long, the last key closing it.
        PositionCase{"FiveKeysAt4_25", 5, {}, 4.25f, {0, 1, 0.25f}},
        PositionCase{"FiveKeysAt3_5", 5, {}, 3.5f, {3, 4, 0.5f}},
        PositionCase{"OneKey", 1, {}, 17.75f, {0, 0, 0.0f}},
        PositionCase{"NegativeTime", 5, {}, -3.5f, {0, 1, 0.0f}},
        PositionCase{"NaNTime", 5, {}, kNaN, {0, 1, 0.0f}},
        PositionCase{"InfiniteTime", 5, {}, kInf, {0, 1, 0.0f}},
        PositionCase{"HugeTime", 5, {}, 3.0e9f, {0, 1, 0.0f}},
        PositionCase{"ReducedWraps", 3, {0, 10, 40}, 45.5f, {0, 1, 0.55f}},
        PositionCase{"ReducedSecondSpan", 3, {0, 10, 40}, 25.0f, {1, 2, 0.5f}},
        PositionCase{"ReducedSingleKey", 1, {0}, 12.0f, {0, 0, 0.0f}},
        PositionCase{"ReducedNegative", 3, {0, 10, 40}, -1.0f, {0, 1, 0.0f}},
        PositionCase{"ReducedNaN", 3, {0, 10, 40}, kNaN, {0, 1, 0.0f}},
        // A track whose first listed frame is above 0 holds its first key until then.
        PositionCase{"ReducedBeforeFirstFrame", 3, {5, 10, 40}, 2.0f, {0, 0, 0.0f}}),
    [](const ::testing::TestParamInfo<PositionCase>& info) { return info.param.name; });

TEST(KeySampling, QuaternionsTakeTheShortWay) {
    const Tolm::Quat q{0.5f, 0.5f, 0.5f, 0.5f};
    const Tolm::Quat minusQ{-0.5f, -0.5f, -0.5f, -0.5f};
    // q and -q are one rotation: every mix of them is q, never a pass through zero.
    for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        const Tolm::Quat r = Tolm::interpolateKey(q, minusQ, f);
        EXPECT_NEAR(r.w, 0.5f, 1e-6f) << f;
        EXPECT_NEAR(r.x, 0.5f, 1e-6f) << f;
        EXPECT_NEAR(r.y, 0.5f, 1e-6f) << f;
        EXPECT_NEAR(r.z, 0.5f, 1e-6f) << f;
    }
}

TEST(KeySampling, EmptyTracksGiveTheFallbackAndFramesMustPair) {
    EXPECT_EQ(Tolm::samplePerFrame<float>({}, 3.0f, 7.0f), 7.0f);
    const std::vector<float> keys = {1.0f, 3.0f};
    const std::vector<std::uint16_t> frames = {0, 4};
    // Frame 1 is a quarter of the way from 0 to 4, so the value is 1 + 0.25 * 2 = 1.5.
    EXPECT_FLOAT_EQ(Tolm::sampleTrack<float>(keys, frames, 1.0f, 0.0f), 1.5f);
    EXPECT_TRUE(Tolm::validKeyFrames(2, frames));
    // An empty list is valid because it stands for one key per frame.
    EXPECT_TRUE(Tolm::validKeyFrames(2, {}));
    const std::vector<std::uint16_t> short_ = {0};
    // Frames must rise strictly: the repeated 4 would make a span of length zero to divide by. The
    // shorter list above fails because two keys need two frames.
    const std::vector<std::uint16_t> unordered = {0, 4, 4};
    EXPECT_FALSE(Tolm::validKeyFrames(2, short_));
    EXPECT_FALSE(Tolm::validKeyFrames(3, unordered));
}

}  // namespace
