#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SpawnFixture.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/state/GameState.h"

namespace SpawnTest {

namespace {

constexpr float kPi = 3.14159265f;

Tolm::Matrix34 turnZ(float a) {
    return Tolm::Matrix34(std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0);
}

}  // namespace

class SpawnPointTest : public SpawnFixture {};

TEST_F(SpawnPointTest, PathIsMeasuredFromTheNodesAnimation) {
    const int walk = addSpawn("walk", {"grunt", "idle", "a"});
    const int run = addSpawn("run", {"grunt", "idle", "b"});
    const int still = addSpawn("still", {"grunt", "idle", "c"});
    EXPECT_EQ(spawn(walk).pathStart, 0.0f);
    EXPECT_EQ(spawn(walk).pathEnd, 10.0f);
    EXPECT_NEAR(spawn(walk).pathLength, 10.0f, 0.05f);
    // A motion that lasts to the map's last frame ends there.
    EXPECT_EQ(spawn(run).pathStart, 0.0f);
    EXPECT_EQ(spawn(run).pathEnd, 19.0f);
    EXPECT_NEAR(spawn(run).pathLength, 19.0f, 0.1f);
    EXPECT_EQ(spawn(still).pathStart, -1.0f);
    EXPECT_EQ(spawn(still).pathEnd, -1.0f);
}

// A negative walking rate moves that many hundredths of map frames per tick (100 fps: that
// many frames); any rate that passes the path's end stops there in one tick, however large,
// and so does a walk begun far before the path's start.
TEST_F(SpawnPointTest, AWalkOfAnyRateEndsAtThePathsEnd) {
    struct Case {
        float fpm;
        float startFrame;
        float pathPos;
        float walked;
    } cases[] = {
        {-1.0f, 0.0f, 1.0f, 1.0f},
        {-4.0f, 0.0f, 4.0f, 4.0f},
        {-1e5f, 0.0f, 10.0f, 10.0f},
        {-1e9f, 0.0f, 10.0f, 10.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f, 10.0f, 10.0f},
        // Set far before the start (where a float frame counter no longer steps by 1); the
        // node stands still until frame 0.
        {-2e7f, -2e7f, 0.0f, 0.0f},
        // A positive rate walks by distance: 30 fps / 2 x 0.01 = 0.15 units, from frame 0 on.
        {2.0f, -1e9f, 0.15f, 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fpm << " from " << c.startFrame);
        // The rate of the type's file, as activation copies it.
        addType("walker").moveFpm = c.fpm;
        const int i = addSpawn("walk", {"walker", "idle", "w"});
        mechanic->activate(i, level(), -1, -1, 1.0f);
        SpawnPoint& s = spawn(i);
        s.moveMode = 1;
        s.pathPos = c.startFrame;
        tick();
        EXPECT_NEAR(s.pathPos, c.pathPos, 1e-4f);
        EXPECT_NEAR(s.walked, c.walked, 0.05f);
        s.reset();
    }
}

TEST_F(SpawnPointTest, NodeNamePartsGiveTypesScriptNameAndCover) {
    const int s = addSpawn("still", {"grunt , Heavy,x", "idle", "door", "L,SR,Q"});
    EXPECT_EQ(spawn(s).typeNames, (std::vector<std::string>{"grunt", "Heavy", "x"}));
    EXPECT_EQ(spawn(s).aiScriptName, "idle");
    EXPECT_EQ(spawn(s).spawnName, "door");
    EXPECT_EQ(spawn(s).seesLeft, 1);
    EXPECT_EQ(spawn(s).seesCentre, 0);
    EXPECT_EQ(spawn(s).seesRight, 0);
    EXPECT_EQ(spawn(s).crossCoverSide, 2);
    EXPECT_EQ(spawn(s).fromNode, 1);
    EXPECT_FALSE(spawn(s).live());
}

TEST_F(SpawnPointTest, StartDelayOfFortyMsActivatesOnTheFifthTick) {
    writeTuning("3:40\n4:41\n");
    addType("grunt");
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 2);
    mechanic->startStage(2, 1.0f);
    EXPECT_EQ(spawn(s).startDelayMs, 40);
    tick(4);
    EXPECT_FALSE(spawn(s).live());
    tick();
    EXPECT_TRUE(spawn(s).live());
}

// A start delay of minus millions of seconds is the lowest int: a plain step past it wrapped
// to the highest and the spawn point waited for months. It runs out on the next tick.
TEST_F(SpawnPointTest, StartDelayFarBelowZeroActivatesAtOnce) {
    writeTuning("3:-3000000000\n4:-2999999999\n");
    addType("grunt");
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 2);
    mechanic->startStage(2, 1.0f);
    EXPECT_EQ(spawn(s).startDelayMs, std::numeric_limits<int32_t>::min());
    tick();
    EXPECT_TRUE(spawn(s).live());
    writeTuning("");
}

// The script's hit-point factor scales the type's hit points. One of NaN made them NaN: the
// life bar had no length and the first hit, however slight, killed. It counts as 1, as a
// spawn line without a factor does; other factors scale as ever.
TEST_F(SpawnPointTest, HitPointFactorOfNaNCountsAsOne) {
    const std::pair<float, float> cases[] = {
        {2.0f, 20.0f}, {0.5f, 5.0f}, {std::numeric_limits<float>::quiet_NaN(), 10.0f}};
    for (const auto& [factor, hitPoints] : cases) {
        SCOPED_TRACE(factor);
        addType("grunt");  // 10 hit points
        const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
        mechanic->activate(s, level(), -1, -1, factor);
        EXPECT_EQ(spawn(s).hitPoints, hitPoints);
    }
}

TEST_F(SpawnPointTest, DefaultTuningStartsAStageAtOnce) {
    // Values 3 and 4 are both 0 where the tuning file does not give them: no random part, no
    // delay. The file is written here because the values in force outlive a test.
    writeTuning("");
    addType("grunt");
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 0);
    mechanic->startStage(0, 1.0f);
    EXPECT_EQ(spawn(s).startDelayMs, 0);
    tick();
    EXPECT_TRUE(spawn(s).live());
}

TEST_F(SpawnPointTest, StartDelayRangeWiderThanAnIntStaysWithinIt) {
    // From -2e9 to 2e9 ms the range itself does not fit in an int.
    writeTuning("3:-2e9\n4:2e9\n");
    addType("grunt");
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 2);
    for (int round = 0; round < 20; ++round) {
        mechanic->startStage(2, 1.0f);
        EXPECT_GE(spawn(s).startDelayMs, -2000000000);
        EXPECT_LT(spawn(s).startDelayMs, 2000000000);
    }
}

TEST_F(SpawnPointTest, ActivationRotatesNamesOnTheSharedCounter) {
    addType("grunt");
    addType("heavy");
    const int a = addSpawn("still", {"grunt,heavy", "idle", "a"});
    const int b = addSpawn("hold", {"grunt,heavy", "idle", "b"});
    mechanic->activate(a, level(), -1, -1, 1.0f);
    EXPECT_EQ(spawn(a).typeIndex, 1);
    mechanic->activate(b, level(), -1, -1, 1.0f);
    EXPECT_EQ(spawn(b).typeIndex, 0);
    EXPECT_EQ(spawnCounter(), 2);
    // A live spawn point is left alone.
    mechanic->activate(a, level(), -1, -1, 1.0f);
    EXPECT_EQ(spawnCounter(), 2);
}

TEST_F(SpawnPointTest, TypeNamesMatchIgnoringCaseAndTheLastTypeWins) {
    addType("Grunt");
    addType("GRUNT");
    const int s = addSpawn("still", {"grunt", "idle", "a"});
    const int none = addSpawn("hold", {"nobody", "idle", "b"});
    mechanic->activate(s, level(), -1, -1, 1.0f);
    mechanic->activate(none, level(), -1, -1, 1.0f);
    EXPECT_EQ(spawn(s).typeIndex, 1);
    EXPECT_FALSE(spawn(none).live());
}

TEST_F(SpawnPointTest, ActivationSetsTheEnemyUp) {
    EnemyType& type = addType("grunt");
    type.stageStopper = 1;
    type.moveFpm = 2.5f;
    type.aiGroup = 0;
    combatLists().aiGroups.push_back({});
    combatLists().aiGroups[0].resize(2);
    combatLists().aiGroups[0][0].name = "Idle";
    combatLists().aiGroups[0][1].name = "walk";
    const int s = addSpawn("walk", {"grunt", "IDLE", "a"});
    const int lost = addSpawn("hold", {"grunt", "nothing", "b"});
    spawn(lost).scriptIndex = 1;
    mechanic->activate(s, level(), 30, 40, 2.0f);
    mechanic->activate(lost, level(), -1, -1, 1.0f);

    const SpawnPoint& p = spawn(s);
    EXPECT_EQ(p.scriptIndex, 0);
    EXPECT_EQ(p.hitPoints, 20.0f);
    EXPECT_EQ(p.moveFpm, 2.5f);
    EXPECT_EQ(p.burstDelay, 30);
    EXPECT_EQ(p.burstPeriod, 40);
    EXPECT_EQ(p.releasesStage, 0);
    EXPECT_EQ(p.pathPos, 0.0f);
    EXPECT_EQ(p.zoneNames, (std::vector<std::string>{}));
    EXPECT_NE(p.collider, nullptr);
    EXPECT_EQ(p.aimBudget, 1.0f);
    // A script name the type does not have runs no script, not the one it had before.
    EXPECT_EQ(spawn(lost).scriptIndex, -1);
    EXPECT_EQ(collisionWorld().colliders(0).size(), 2u);
    EXPECT_TRUE(mechanic->isStageBusy(kStageNever));

    spawn(s).reset();
    EXPECT_FALSE(spawn(s).live());
    EXPECT_EQ(collisionWorld().colliders(0).size(), 1u);
    EXPECT_EQ(spawn(s).spawnName, "a");
    EXPECT_EQ(spawn(s).pathEnd, 10.0f);
    EXPECT_EQ(spawn(s).burstPeriod, 40);
    EXPECT_EQ(spawn(s).aimBudget, 10000.0f);
}

TEST_F(SpawnPointTest, CoverStopsNormalShotsButNotBursts) {
    addType("grunt");
    level().state = Level::RunState::Stage;
    const int normal = addSpawn("still", {"grunt", "idle", "a", "L,R"}, 1);
    const int burst = addSpawn("hold", {"grunt", "idle", "b", "L,R"}, 1);
    mechanic->startStage(1, 1.0f);
    mechanic->activate(normal, level(), -1, -1, 1.0f);
    mechanic->activate(burst, level(), 0, 50, 1.0f);
    spawn(normal).shooting = spawn(burst).shooting = 1;
    spawn(normal).aimBudget = -1.0f;
    level().coverSide = 1;
    mechanic->markCoveredFrom(1);
    EXPECT_EQ(spawn(normal).covered, 1);

    tick(4);
    EXPECT_EQ(heroDamage(), 0);
    tick();
    EXPECT_EQ(heroDamage(), 1);  // the burst at 50 ms
    EXPECT_LT(spawn(normal).aimBudget, 0.0f);

    mechanic->enemyHoldMs = 0;
    spawn(burst).forceHit(level(), 1, true, true);
    EXPECT_EQ(heroDamage(), 1);
    mechanic->clearCovered();
    level().coverSide = -1;
    spawn(burst).forceHit(level(), 1, true, true);
    EXPECT_EQ(heroDamage(), 2);
}

TEST_F(SpawnPointTest, ForcedHitsAreRefusedOutsideTheirStage) {
    addType("grunt");
    level().state = Level::RunState::Stage;
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
    const int never = addSpawn("hold", {"grunt", "idle", "b"}, kStageNever);
    mechanic->activate(s, level(), -1, -1, 1.0f);
    mechanic->activate(never, level(), -1, -1, 1.0f);
    spawn(never).forceHit(level(), 1, true, true);
    mechanic->startStage(2, 1.0f);
    spawn(s).forceHit(level(), 1, true, true);
    mechanic->endStage();
    mechanic->setGodMode(true);
    spawn(s).forceHit(level(), 1, true, true);
    mechanic->setGodMode(false);
    level().state = Level::RunState::Rail;
    spawn(s).forceHit(level(), 1, true, true);
    EXPECT_EQ(heroDamage(), 0);
    level().state = Level::RunState::Stage;
    spawn(s).forceHit(level(), 3, true, true);
    EXPECT_EQ(heroDamage(), 3);
}

// A scripted hit from an enemy behind the camera took the side of its mirrored projection: the
// damage arrow pointed away from the enemy, or showed the hit as one from the screen.
TEST_F(SpawnPointTest, AForcedHitFromBehindTheCameraComesFromTheEnemysSide) {
    addType("grunt");
    level().state = Level::RunState::Stage;
    const int s = addSpawn("hold", {"grunt", "idle", "b"}, 1);
    mechanic->activate(s, level(), -1, -1, 1.0f);
    struct Case {
        const char* name;
        Tolm::Vec3 direction;
        int side;
    };
    for (const Case& c : {Case{"in front", {1, 0, 0}, 0}, Case{"behind on the right", {-1, 1, 0}, 2},
                          Case{"behind on the left", {-1, -1, 0}, 1}}) {
        SCOPED_TRACE(c.name);
        look({0, 0, 0}, c.direction);
        level().damageIndicators.clear();
        spawn(s).forceHit(level(), 1, true, true);
        ASSERT_EQ(level().damageIndicators.size(), 1u);
        EXPECT_EQ(level().damageIndicators[0].side, c.side);
    }
}

// An enemy left standing for weeks counts its live time up to the int's end and stops there.
TEST_F(SpawnPointTest, LiveTimeStopsAtTheIntLimit) {
    addType("grunt");
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
    mechanic->activate(s, level(), -1, -1, 1.0f);
    ASSERT_TRUE(spawn(s).live());
    spawn(s).liveMs = std::numeric_limits<int32_t>::max() - 15;
    tick(3);
    EXPECT_EQ(spawn(s).liveMs, std::numeric_limits<int32_t>::max());
}

// A forced hit's damage is unsigned 16 bits and the hero's hit signed: the upper half of the
// range is the most damage the hit can carry, never a negative one that heals.
TEST_F(SpawnPointTest, AForcedHitPastTheSignedRangeTakesTheMostItCan) {
    addType("grunt");
    level().state = Level::RunState::Stage;
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
    mechanic->activate(s, level(), -1, -1, 1.0f);
    spawn(s).forceHit(level(), 40000, true, true);
    EXPECT_EQ(heroDamage(), 32767);
    EXPECT_TRUE(level().isPlayerOut(0));
}

struct HomingCase {
    const char* name;
    float facing;  // the enemy's forward angle
    float toward;  // the camera's angle seen from the enemy
    float limit;
    float yaw;
};

class HomingTest : public SpawnFixture, public testing::WithParamInterface<HomingCase> {};

TEST_P(HomingTest, TurnsTowardTheCameraWithinItsLimit) {
    const HomingCase& c = GetParam();
    addType("grunt");
    const int s = addSpawn("still", {"grunt", "idle", "a"});
    mechanic->activate(s, level(), -1, -1, 1.0f);
    spawn(s).placement = turnZ(c.facing);
    spawn(s).homingYawLimit = c.limit;
    // The enemy stands at (10, 0, 0); the camera 5 away at the angle, looking at it.
    const Tolm::Vec3 eye{10.0f + 5.0f * std::cos(c.toward), 5.0f * std::sin(c.toward), 0.0f};
    look(eye, Tolm::Vec3{10, 0, 0} - eye);
    tick();
    EXPECT_NEAR(spawn(s).yaw, c.yaw, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, HomingTest,
    testing::Values(HomingCase{"WithinTwiceTheLimitInFull", 0.0f, 0.3f, 0.2f, 0.3f},
                    HomingCase{"BeyondTwiceTheLimitCut", 0.0f, 0.5f, 0.2f, 0.2f},
                    HomingCase{"BackwardsCut", 0.0f, -0.5f, 0.2f, -0.2f},
                    // Facing just below pi, the camera just past it: the short way round.
                    HomingCase{"AcrossPiTheShortWay", kPi - 0.1f, -kPi + 0.1f, 0.2f, kPi + 0.1f}),
    [](const testing::TestParamInfo<HomingCase>& info) { return std::string(info.param.name); });

TEST_F(SpawnPointTest, BehindTheCameraOnlyAManualShotHits) {
    addType("grunt");
    level().state = Level::RunState::Stage;
    const int normal = addSpawn("still", {"grunt", "idle", "a"}, 1);
    const int burst = addSpawn("hold", {"grunt", "idle", "b"}, 1);
    mechanic->startStage(1, 1.0f);
    mechanic->activate(normal, level(), -1, -1, 1.0f);
    mechanic->activate(burst, level(), 0, 10, 1.0f);
    // Seen once, they stay awake for two seconds after the camera turns away.
    tick();
    look({0, 0, 0}, {-1, 0, 0});
    spawn(normal).shooting = spawn(burst).shooting = 1;
    spawn(normal).aimBudget = -1.0f;
    tick(5);
    EXPECT_EQ(heroDamage(), 0);
    EXPECT_EQ(spawn(normal).warningLevel, -1);
    EXPECT_EQ(spawn(burst).warningLevel, -1);

    mechanic->setManualWarning("a", true, 20.0f);
    tick();
    EXPECT_EQ(heroDamage(), 0);
    tick();
    // The manual shot readies a fatal hit first: the player is left at one point of life.
    EXPECT_GT(heroDamage(), 0);
    EXPECT_EQ(spawn(normal).aimBudget, spawn(normal).aimBudgetStart);
}

TEST_F(SpawnPointTest, OffScreenMarkersOnlyForStageHolders) {
    EnemyType& holder = addType("holder");
    holder.stageStopper = 1;
    addType("grunt");
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
    mechanic->startStage(1, 1.0f);
    mechanic->activate(s, level(), -1, -1, 1.0f);
    // Looking 73 degrees to the left of it: the enemy lies far to the right.
    look({0, 0, 0}, {0.3f, 1, 0});
    tick();
    EXPECT_FALSE(mechanic->enemiesRight());

    const int h = addSpawn("hold", {"holder", "idle", "b"}, 1);
    mechanic->activate(h, level(), -1, -1, 1.0f);
    tick();
    EXPECT_TRUE(mechanic->enemiesRight());
    EXPECT_FALSE(mechanic->enemiesLeft());
    // After the stage ends, the last stage's holders still count.
    mechanic->endStage();
    tick();
    EXPECT_TRUE(mechanic->enemiesRight());
    look({0, 0, 0}, {0.3f, -1, 0});
    tick();
    EXPECT_TRUE(mechanic->enemiesLeft());
}

// An enemy behind the camera projects mirrored through the screen's centre: just turned away
// from it, the marker pointed to the wrong side, or to none when the mirror fell on the screen.
TEST_F(SpawnPointTest, OffScreenMarkersPointToTheSideOfAnEnemyBehindTheCamera) {
    EnemyType& holder = addType("holder");
    holder.stageStopper = 1;
    const int h = addSpawn("hold", {"holder", "idle", "b"}, 1);
    mechanic->startStage(1, 1.0f);
    mechanic->activate(h, level(), -1, -1, 1.0f);
    struct Case {
        const char* name;
        Tolm::Vec3 direction;
        bool left, right;
    };
    for (const Case& c : {Case{"behind on the right", {-1, 1, 0}, false, true},
                          Case{"behind on the left", {-1, -1, 0}, true, false},
                          Case{"far behind on the right", {-1, 0.2f, 0}, false, true}}) {
        SCOPED_TRACE(c.name);
        // Seen a moment before: an enemy out of sight for two seconds is left out.
        look({0, 0, 0}, {1, 0, 0});
        tick();
        look({0, 0, 0}, c.direction);
        tick();
        EXPECT_EQ(mechanic->enemiesLeft(), c.left);
        EXPECT_EQ(mechanic->enemiesRight(), c.right);
    }
}

TEST_F(SpawnPointTest, BudgetMustFallBelowZeroToHit) {
    addType("grunt");
    level().state = Level::RunState::Stage;
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
    mechanic->startStage(1, 0.5f);  // a hit rate of 0.01 x 0.5
    mechanic->activate(s, level(), -1, -1, 1.0f);
    spawn(s).shooting = 1;
    spawn(s).aimBudget = 0.003f;
    tick();
    EXPECT_EQ(heroDamage(), 1);
    EXPECT_EQ(spawn(s).aimBudget, 1.0f);
}

TEST_F(SpawnPointTest, NoAccuracyAndNoLossAimsAtTheRateOfDistanceZero) {
    EnemyType& type = addType("grunt");
    type.accuracy = 0.0f;
    level().state = Level::RunState::Stage;
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
    mechanic->startStage(1, 1.0f);
    mechanic->activate(s, level(), -1, -1, 1.0f);
    spawn(s).shooting = 1;
    spawn(s).aimBudget = 1.0f;
    tick();
    EXPECT_NEAR(spawn(s).aimBudget, 0.99f, 1e-6f);
}

// The aim falls by a rate worked out from the type's accuracy and the tuning's per-player list.
// An accuracy too large to divide (infinity / infinity) made the rate NaN, and a per-player
// factor of 0 made it infinite: either way the enemy hit the hero on every tick. Such a rate
// is the one at distance 0, and a per-player factor that is not positive counts as 1.
TEST_F(SpawnPointTest, AimRateStaysANumberForAnyAccuracyAndPlayerFactor) {
    struct Case {
        const char* tuning;  // list 0 entry 0: one player, the fixture's mission
        float accuracy;
        float rate;
    } cases[] = {
        {"", 50.0f, 0.01f},
        {"47:2\n", 50.0f, 0.005f},
        {"47:0\n", 50.0f, 0.01f},
        {"47:-2\n", 50.0f, 0.01f},
        {"", std::numeric_limits<float>::infinity(), 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tuning);
        writeTuning(c.tuning);
        EnemyType& type = addType("grunt");
        type.accuracy = c.accuracy;
        type.accuracyLostPerMetre = 0.0f;
        level().state = Level::RunState::Stage;
        const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
        mechanic->startStage(1, 1.0f);
        mechanic->activate(s, level(), -1, -1, 1.0f);
        spawn(s).shooting = 1;
        spawn(s).aimBudget = 1.0f;
        mechanic->enemyHoldMs = 0;  // a hit of an earlier case holds the fire
        const int damage = heroDamage();
        tick();
        EXPECT_EQ(heroDamage(), damage);
        EXPECT_NEAR(spawn(s).aimBudget, 1.0f - c.rate, 1e-6f);
        mechanic->resetStageSpawns(1);
    }
    writeTuning("");
}

// A burst's delay and period come from the level script in ms, up to the int's limits. Their
// sum wrapped round to below zero, and the enemy meant to wait for weeks hit on every tick.
TEST_F(SpawnPointTest, BurstsOfTheLongestTimesWait) {
    constexpr int kLongest = std::numeric_limits<int32_t>::max();
    const std::pair<int, int> cases[] = {{kLongest, kLongest}, {kLongest, 40}, {100, kLongest}};
    for (const auto& [delay, period] : cases) {
        SCOPED_TRACE(testing::Message() << delay << " " << period);
        addType("grunt");
        const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
        mechanic->startStage(1, 1.0f);
        mechanic->activate(s, level(), delay, period, 1.0f);
        spawn(s).shooting = 1;
        mechanic->enemyHoldMs = 0;
        const int damage = heroDamage();
        tick(20);
        EXPECT_EQ(heroDamage(), damage);
        EXPECT_EQ(spawn(s).warningLevel, -1);
        mechanic->resetStageSpawns(1);
    }
}

TEST_F(SpawnPointTest, BurstWarningRisesBeforeTheHit) {
    addType("grunt");
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
    const int every = addSpawn("hold", {"grunt", "idle", "b"}, 1);
    mechanic->startStage(1, 1.0f);
    mechanic->activate(s, level(), 100, 40, 1.0f);
    mechanic->activate(every, level(), 0, 0, 1.0f);
    spawn(s).shooting = spawn(every).shooting = 1;
    std::vector<int> levels;
    for (int i = 0; i < 14; ++i) {
        tick();
        levels.push_back(spawn(s).warningLevel);
    }
    EXPECT_EQ(levels, (std::vector<int>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, -1}));
    // A period of 0 hits on every tick: its warning is the highest.
    EXPECT_EQ(spawn(every).warningLevel, 2);
}

TEST_F(SpawnPointTest, DeathClipFreesTheSpawnPointAndTheStageRestartsIt) {
    writeTuning("3:100\n4:101\n");
    addType("grunt");
    const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
    mechanic->startStage(1, 1.0f);
    mechanic->activate(s, level(), -1, -1, 1.0f);
    spawn(s).deaths = 1;
    spawn(s).anim.switchClip(4, 0);  // 60 frames at 30 fps
    int ticks = 0;
    while (spawn(s).live() && ticks < 400) {
        tick();
        ++ticks;
    }
    EXPECT_NEAR(ticks, 200, 1);
    EXPECT_EQ(spawn(s).startDelayMs, 100);
    tick(10);
    EXPECT_FALSE(spawn(s).live());
    tick();
    EXPECT_TRUE(spawn(s).live());
    EXPECT_EQ(spawn(s).deaths, 0);
}

// A type's clips are given in seconds and turned into frames at its model's rate. A rate below
// 0 or NaN from the model's file made clips that are never played through: a dead enemy's
// death clip never ended and its spawn point was never freed. Such clips end at once.
TEST_F(SpawnPointTest, DeathClipEndsWhateverTheModelsFrameRate) {
    struct Case {
        float fps;
        int minTicks, maxTicks;
    } cases[] = {{30.0f, 199, 201}, {-30.0f, 1, 2}, {std::numeric_limits<float>::quiet_NaN(), 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        Loader::Scene3DN scene = CombatTest::enemyModel();
        scene.fps = c.fps;
        CombatTest::LoadedModel model(scene);
        EnemyType& type = addType("grunt");
        type.model = &model.object;
        type.clips = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 2}, {0, 1}};  // seconds
        type.setupHitZones(combatLists().collisionMaterials, static_cast<int>(combatLists().enemyTypes.size()) - 1,
                           collisionWorld(), combatLists().modelEvents);
        const int s = addSpawn("still", {"grunt", "idle", "a"}, 1);
        mechanic->activate(s, level(), -1, -1, 1.0f);
        spawn(s).deaths = 1;
        spawn(s).anim.switchClip(4, 0);
        int ticks = 0;
        while (spawn(s).live() && ticks < 400) {
            tick();
            ++ticks;
        }
        EXPECT_GE(ticks, c.minTicks);
        EXPECT_LE(ticks, c.maxTicks);
        mechanic->removeSpawnColliders();
        mechanic->spawnPoints.clear();
    }
}

TEST_F(SpawnPointTest, UnseenStaticScriptsStopButDynamicOnesWalkOn) {
    EnemyType& type = addType("grunt");
    type.aiGroup = 0;
    combatLists().aiGroups.push_back({});
    combatLists().aiGroups[0].resize(2);
    combatLists().aiGroups[0][0].name = "stand";
    combatLists().aiGroups[0][1].name = "walk";
    combatLists().aiGroups[0][1].dynamic = true;
    const int still = addSpawn("walk", {"grunt", "stand", "a"});
    const int moving = addSpawn("run", {"grunt", "walk", "b"});
    for (int s : {still, moving}) {
        mechanic->activate(s, level(), -1, -1, 1.0f);
        spawn(s).moveMode = 1;
        spawn(s).moveFpm = -0.01f;  // a hundredth of a map frame per tick
    }
    tick();
    look({0, 0, 0}, {-1, 0, 0});
    // Two seconds of the view timer, then the static one stands still.
    tick(199);
    const float stopped = spawn(still).pathPos;
    EXPECT_EQ(spawn(still).visibleMs, 10);
    tick(10);
    EXPECT_EQ(spawn(still).visibleMs, 0);
    EXPECT_EQ(spawn(still).pathPos, stopped);
    EXPECT_NEAR(stopped, 2.0f, 1e-3f);
    EXPECT_NEAR(spawn(moving).pathPos, 2.1f, 1e-3f);
}

TEST_F(SpawnPointTest, PointsShowWhileDying) {
    EnemyType& type = addType("grunt");
    type.points = 50;
    type.pointsNodeName = "head";
    const int s = addSpawn("still", {"grunt", "idle", "a"});
    mechanic->activate(s, level(), -1, -1, 1.0f);
    EXPECT_EQ(spawn(s).pointsScreenPos(level()).position.x, -1.0f);
    spawn(s).dyingMs = 10;
    spawn(s).headShotTaken = 1;
    spawn(s).killer = 2;
    const SpawnScreenPos shown = spawn(s).pointsScreenPos(level());
    EXPECT_EQ(shown.value, 100.0f);
    EXPECT_EQ(shown.killer, 2);
    // Straight ahead, above the middle of the screen.
    EXPECT_NEAR(shown.position.x, 0.0f, 1e-4f);
    EXPECT_LT(shown.position.y, 0.0f);
}

struct WalkCase {
    const char* name;
    const char* node;
    float moveFpm;
    int ticks;
    float x;  // the node's position after the ticks
    float walked;
};

class WalkTest : public SpawnFixture, public testing::WithParamInterface<WalkCase> {};

TEST_P(WalkTest, WalksItsPath) {
    const WalkCase& c = GetParam();
    addType("grunt");
    const int s = addSpawn(c.node, {"grunt", "idle", "a"});
    mechanic->activate(s, level(), -1, -1, 1.0f);
    spawn(s).moveMode = 1;
    spawn(s).moveFpm = c.moveFpm;
    tick(c.ticks);
    Tolm::Matrix34 m;
    EXPECT_NEAR(level().map.nodeMatrix(m, spawn(s).node, spawn(s).pathPos).m[0][3], c.x, 1e-3f);
    // The path's length is measured with the fast square root.
    EXPECT_NEAR(spawn(s).walked, c.walked, 0.05f);
}

// The map runs at 100 fps: Move FPM -k walks k map frames (k units here) per tick. The
// enemy model runs at 30 fps: Move FPM k walks 30 / k / 100 units per tick.
INSTANTIATE_TEST_SUITE_P(
    Paths, WalkTest,
    testing::Values(WalkCase{"ByMapFrames", "walk", -0.5f, 7, 13.5f, 3.5f},
                    WalkCase{"ByMapFramesStopsAtTheEnd", "walk", -3.0f, 5, 20.0f, 10.0f},
                    WalkCase{"ByDistance", "walk", 3.0f, 25, 12.5f, 2.5f},
                    WalkCase{"ByDistanceAcrossFrames", "walk", 0.2f, 4, 16.0f, 6.0f},
                    WalkCase{"ToTheLastFrame", "run", -4.0f, 10, 29.0f, 19.0f},
                    WalkCase{"StandingNodeDoesNotWalk", "still", -1.0f, 5, 10.0f, 0.0f}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

}  // namespace SpawnTest
