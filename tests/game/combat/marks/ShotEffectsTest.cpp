// The shot-effect ring: entries at most one per 0.1 s, each dropped once its model has played
// four frames, oldest first and one per tick, and a full ring that gives up its oldest entry.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "CombatFixtures.h"
#include "game/combat/ShotEffects.h"

namespace {

// A placement told apart by its x.
Tolm::Matrix34 placed(float x) { return Tolm::Matrix34(1, 0, 0, x, 0, 1, 0, 0, 0, 0, 1, 0); }

// The enemy fixture model at the given frame rate.
std::unique_ptr<CombatTest::LoadedModel> modelAt(float fps) {
    Loader::Scene3DN scene = CombatTest::enemyModel();
    scene.fps = fps;
    return std::make_unique<CombatTest::LoadedModel>(scene);
}

// Ticks the ring n times.
void ticks(ShotEffectRing& ring, int n) {
    for (int i = 0; i < n; ++i) ring.tick();
}

TEST(ShotEffectRing, OneEntryPerTenthOfASecond) {
    ShotEffectRing ring;
    ring.add(placed(0), nullptr);
    EXPECT_EQ(ring.liveCount(), 0) << "the clock starts at 0 with the ring";
    // A weapon asking every tick for a second: one entry per ten ticks.
    for (int tick = 1; tick <= 100; ++tick) {
        ring.tick();
        ring.add(placed(float(tick)), nullptr);
    }
    ASSERT_EQ(ring.liveCount(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ring.live(i).matrix.m[0][3], float(10 * (i + 1)));
}

// A level left running for weeks without a shot (a stage that waits for its last kill) counts
// the time since the last entry past the int range: the first shot after it still leaves one.
TEST(ShotEffectRing, AnEntryAfterWeeksWithoutOne) {
    ShotEffectRing ring;
    ticks(ring, 214748365);  // 2,147,483,650 ms
    ring.add(placed(1), nullptr);
    EXPECT_EQ(ring.liveCount(), 1);
}

TEST(ShotEffectRing, EntriesPlayFourFramesAndLeaveOldestFirstOnePerTick) {
    const auto slow = modelAt(12.5f);   // 0.125 of a frame per tick: frame 4 after 32 ticks
    const auto fast = modelAt(100.0f);  // 1 frame per tick: frame 4 after 4 ticks
    ASSERT_TRUE(slow->object.isReady());
    ShotEffectRing ring;
    ticks(ring, 10);
    ring.add(placed(1), &slow->object);
    ticks(ring, 10);
    ring.add(placed(2), &fast->object);
    ticks(ring, 10);
    ring.add(placed(3), &fast->object);
    EXPECT_FLOAT_EQ(ring.live(0).frame, 2.5f);
    EXPECT_FLOAT_EQ(ring.live(1).frame, 10.0f) << "expired, but held behind the older entry";
    EXPECT_EQ(ring.live(2).frame, 0.0f);
    ticks(ring, 11);
    EXPECT_EQ(ring.liveCount(), 3);
    ring.tick();  // the slow entry reaches frame 4
    ASSERT_EQ(ring.liveCount(), 2);
    EXPECT_EQ(ring.live(0).matrix.m[0][3], 2.0f);
    ring.tick();
    ASSERT_EQ(ring.liveCount(), 1) << "one entry per tick";
    EXPECT_EQ(ring.live(0).matrix.m[0][3], 3.0f);
    ring.tick();
    EXPECT_EQ(ring.liveCount(), 0);
}

// A model whose file gives a rate of 0 (or one that is no rate, which loads as 0) never played
// its four frames: its smoke stayed at the weapon for good, fifty entries deep. Such an entry
// is played at once; one whose model is still loading waits for it.
TEST(ShotEffectRing, AModelOfRateZeroPlaysOutAtOnce) {
    for (float rate : {0.0f, -30.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(rate);
        const auto still = modelAt(rate);
        ASSERT_TRUE(still->object.isReady());
        Tolm::Object loading;
        ShotEffectRing ring;
        ticks(ring, 10);
        ring.add(placed(1), &still->object);
        ticks(ring, 10);
        ring.add(placed(2), &loading);
        ring.tick();
        ASSERT_EQ(ring.liveCount(), 1);
        EXPECT_EQ(ring.live(0).matrix.m[0][3], 2.0f);
        ticks(ring, 100);
        ASSERT_EQ(ring.liveCount(), 1) << "the loading model's entry waits";
        EXPECT_EQ(ring.live(0).frame, 0.0f);
    }
}

TEST(ShotEffectRing, AFullRingOverwritesItsOldestEntry) {
    ShotEffectRing ring;
    // Entries without a model never play out, so the ring fills.
    for (int i = 0; i < ShotEffectRing::kSize + 3; ++i) {
        ticks(ring, 10);
        ring.add(placed(float(i)), nullptr);
    }
    ASSERT_EQ(ring.liveCount(), ShotEffectRing::kSize);
    for (int i = 0; i < ShotEffectRing::kSize; ++i) EXPECT_EQ(ring.live(i).matrix.m[0][3], float(i + 3)) << i;
}

}  // namespace
