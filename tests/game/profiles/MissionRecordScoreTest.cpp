// Points reaching a mission's score: the one adder, its saturation and the bonuses' floor at 0.
#include <gtest/gtest.h>

#include <climits>

#include "game/profiles/MissionRecord.h"

namespace {

using Floor = MissionRecord::ScoreFloor;

TEST(MissionRecordScore, PointsSaturateAtTheIntsEndsAndABonusNeverTakesTheScoreBelowZero) {
    const struct {
        const char* name;
        int32_t score;
        double points;
        Floor floor;
        int32_t expected;
    } cases[] = {
        {"added", 100, 250.0, Floor::IntRange, 350},
        {"taken below 0 by a script", 100, -250.0, Floor::IntRange, -150},
        {"a bonus stops at 0", 100, -250.0, Floor::Zero, 0},
        {"a bonus on a score already below 0 lifts it to 0", -50, 10.0, Floor::Zero, 0},
        {"stops at the top", INT32_MAX - 5, 100.0, Floor::IntRange, INT32_MAX},
        {"a bonus stops at the top too", INT32_MAX - 5, 100.0, Floor::Zero, INT32_MAX},
        {"stops at the bottom", INT32_MIN + 5, -100.0, Floor::IntRange, INT32_MIN},
        // A float would round a score past 2^24 and lose the odd point.
        {"exact past 2^24", 16777217, 1.0, Floor::IntRange, 16777218},
        {"a fraction is cut towards 0", 10, 2.75, Floor::IntRange, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MissionRecord record;
        record.score = c.score;
        record.addPoints(c.points, c.floor);
        EXPECT_EQ(record.score, c.expected);
    }
}

}  // namespace
