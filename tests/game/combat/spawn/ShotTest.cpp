// Hit-scan shots: the rays of a player's shot, their resolution against the collision world
// and the delayed-shot queues.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <filesystem>
#include <fstream>

#include "ShotFixture.h"
#include "engine/math/Random.h"
#include "engine/math/Screen.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "draw2d/Image.h"
#include "game/level/Level.h"
#include "game/level/LevelHudAssets.h"
#include "game/profiles/AchievementTable.h"
#include "game/state/CommonAssets.h"
#include "game/state/GameState.h"
#include "engine/strings/WideNarrow.h"

namespace SpawnTest {
namespace {

class ShotTest : public ShotFixture {
protected:
    void TearDown() override {
        clearAchievementDefinitions();
        CommonAssets::instance(true);
        ShotFixture::TearDown();
    }
    // Where a queued ray points on the screen.
    Tolm::Vec2 screenOf(const DelayedShot& shot) {
        const SpawnTick view = cameraTick(camera, level());
        return Tolm::worldToScreen(shot.start + shot.direction * 10.0f, Tolm::screenAspect, view.view,
                                   view.projection);
    }
    void fire(bool sixRays, float damage = 1.0f) { mechanic->playerShot(camera, 0, level(), damage, sixRays); }
    // A grunt on the still node (10, 0, 0) whose collider is its head zone alone.
    int headOnlyGrunt() {
        const int index = startScript("A(STA)[]\n", "still");
        SpawnPoint& s = spawn(index);
        EnemyType& type = combatLists().enemyTypes.back();
        type.hitZones = {{"head", {HitZone{}}}};
        collisionWorld().removeEnemyCollider(s.typeIndex, s.collider);
        collisionWorld().addHitZone(s.typeIndex, &enemy->object, enemy->object.findNode("head"), 0, 0, "head");
        s.collider = collisionWorld().addEnemyCollider(s.typeIndex);
        mechanic->refreshColliders();
        tick();
        return index;
    }
};

TEST_F(ShotTest, ShotgunVolleyAimsItsFirstRayAtThePointerAndScattersFive) {
    WeaponDef& gun = makeWeapon("shotgun");
    gun.delayedFire = true;
    armed->weapons[0] = &gun;
    aim(0.2f, -0.1f);
    const int previousFlash = level().muzzleFlash[0].previousVariant;
    Tolm::seedRandom(7);
    fire(true);

    const ShotQueue& queue = mechanic->shotQueues[0];
    ASSERT_EQ(queue.size(), 6u);
    const Tolm::Vec2 first = screenOf(queue.entries[queue.head]);
    EXPECT_NEAR(first.x, 0.2f, 1e-4f);
    EXPECT_NEAR(first.y, -0.1f, 1e-4f);
    bool scattered = false;
    for (uint32_t i = 1; i < 6; ++i) {
        const Tolm::Vec2 p = screenOf(queue.entries[(queue.head + i) % queue.entries.size()]);
        EXPECT_LE(std::abs(p.x - 0.2f), 0.15f + 1e-4f) << i;
        EXPECT_LE(std::abs(p.y + 0.1f), 0.15f + 1e-4f) << i;
        scattered = scattered || std::abs(p.x - 0.2f) > 1e-3f;
    }
    EXPECT_TRUE(scattered);

    // The draws in their order: the muzzle flash's variant, then per ray the sign of x, its
    // distance, the sign of y, its distance (the first ray draws too, with a spread of 0).
    Tolm::seedRandom(7);
    mechanic->pickMuzzleVariant(0, previousFlash);
    for (uint32_t i = 0; i < 6; ++i) {
        const float spread = i == 0 ? 0.0f : 0.15f;
        Tolm::Vec2 expected{0.2f, -0.1f};
        for (float* axis : {&expected.x, &expected.y}) {
            const float sign = Tolm::randomInt() % 2 == 0 ? 1.0f : -1.0f;
            *axis += sign * Tolm::randomRange(0.0f, spread);
        }
        const Tolm::Vec2 p = screenOf(queue.entries[(queue.head + i) % queue.entries.size()]);
        EXPECT_NEAR(p.x, expected.x, 1e-4f) << i;
        EXPECT_NEAR(p.y, expected.y, 1e-4f) << i;
    }
}

// The rail camera keeps its width of view on every screen shape (a 4:3 window shows the 16:9
// view letterboxed, a wider one crops it): a volley at the same point of the world, with the
// same draws, sends its six rays the same ways on each.
TEST_F(ShotTest, AShotgunVolleyScattersOverTheSameViewOnEveryScreenShape) {
    WeaponDef& gun = makeWeapon("shotgun");
    gun.delayedFire = true;
    armed->weapons[0] = &gun;
    // The screen's shape and the camera come back however the test ends.
    struct Restore {
        Level::Level& level;
        float aspect = Tolm::screenAspect;
        float fov = level.cameraFov;
        ~Restore() {
            Tolm::screenAspect = aspect;
            level.cameraFov = fov;
        }
    } restore{level()};
    constexpr float kWidthOfView = 90.0f;
    const auto volley = [&](float aspect) {
        Tolm::screenAspect = aspect;
        // As the level's camera node gives it: the height of view for the width kept.
        const float halfWidth = std::tan(kWidthOfView * std::numbers::pi_v<float> / 360.0f);
        level().cameraFov = 2.0f * std::atan(halfWidth / aspect) * 180.0f / std::numbers::pi_v<float>;
        const SpawnTick view = cameraTick(camera, level());
        const Tolm::Vec2 at = Tolm::worldToScreen({12.0f, 1.5f, 0.8f}, aspect, view.view, view.projection);
        aim(at.x, at.y);
        Tolm::seedRandom(7);
        fire(true);
        ShotQueue& queue = mechanic->shotQueues[0];
        std::vector<Tolm::Vec3> rays;
        for (uint32_t i = 0; i < queue.size(); ++i)
            rays.push_back(queue.entries[(queue.head + i) % queue.entries.size()].direction);
        queue.clear();
        return rays;
    };
    const std::vector<Tolm::Vec3> wide = volley(16.0f / 9.0f);
    ASSERT_EQ(wide.size(), 6u);
    for (const float aspect : {4.0f / 3.0f, 5.0f / 4.0f, 21.0f / 9.0f, 16.0f / 9.0f}) {
        SCOPED_TRACE(aspect);
        const std::vector<Tolm::Vec3> rays = volley(aspect);
        ASSERT_EQ(rays.size(), wide.size());
        for (size_t i = 0; i < rays.size(); ++i) {
            EXPECT_NEAR(rays[i].x, wide[i].x, 1e-4f) << "ray " << i;
            EXPECT_NEAR(rays[i].y, wide[i].y, 1e-4f) << "ray " << i;
            EXPECT_NEAR(rays[i].z, wide[i].z, 1e-4f) << "ray " << i;
        }
    }
}

TEST_F(ShotTest, AVolleyOnTheGroundPlaysOneImpactSoundAndSixEffects) {
    addGround(0);
    WeaponDef& gun = makeWeapon("shotgun");
    armed->weapons[0] = &gun;
    fire(true);
    EXPECT_EQ(armed->hitSounds, std::vector<int>{0});
    EXPECT_EQ(effectsStarted(), 6);
    EXPECT_EQ(GameState::instance()->players[0].mission.roundsShot, 1);
    EXPECT_EQ(level().muzzleFlash[0].timeMs, 50);
}

TEST_F(ShotTest, DelayedRaysResolveOnePerTickFromTheHundredthTick) {
    addGround(0);
    WeaponDef& gun = makeWeapon("rifle");
    gun.delayedFire = true;
    armed->weapons[0] = &gun;
    fire(true);
    EXPECT_EQ(effectsStarted(), 0);
    tick(99);
    EXPECT_EQ(mechanic->shotQueues[0].size(), 6u);
    for (int t = 100; t <= 105; ++t) {
        tick();
        EXPECT_EQ(mechanic->shotQueues[0].size(), static_cast<uint32_t>(105 - t)) << "tick " << t;
        EXPECT_EQ(effectsStarted(), t - 99) << "tick " << t;
    }
    // Each delayed ray plays its own impact sound.
    EXPECT_EQ(armed->hitSounds.size(), 6u);
}

TEST_F(ShotTest, AHundredAndFirstWaitingRayIsRefused) {
    ShotQueue& queue = mechanic->shotQueues[2];
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(queue.push({}, {1, 0, 0}, -1.0f, 0, &level(), true, camera, 1.0f)) << i;
    EXPECT_FALSE(queue.push({}, {1, 0, 0}, -1.0f, 0, &level(), true, camera, 1.0f));
    EXPECT_EQ(queue.size(), 100u);
    EXPECT_FALSE(queue.empty());
    // The oldest still resolves first, a second after it was pushed.
    tick(100);
    EXPECT_EQ(queue.size(), 99u);
}

TEST_F(ShotTest, ALevelStartForgetsWaitingRaysAndProjectiles) {
    WeaponDef& gun = makeWeapon("rifle");
    gun.delayedFire = true;
    armed->weapons[0] = &gun;
    fire(true);
    mechanic->projectiles.push_back({});
    mechanic->initLayers({}, level().map, "", level());
    for (const ShotQueue& queue : mechanic->shotQueues) EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(mechanic->projectiles.empty());
}

TEST_F(ShotTest, HeadShotsScoreInsideTheAiDistanceOnly) {
    writeTuning("17:400\n");
    const int index = headOnlyGrunt();
    look({0, 0, 2.5f}, {1, 0, 0});
    struct Case {
        float aiDistance;
        bool hit;
    };
    for (const Case c : {Case{5.0f, false}, Case{100.0f, true}}) {
        SCOPED_TRACE(c.aiDistance);
        level().distances.aiDistance = c.aiDistance;
        const float before = spawn(index).hitPoints;
        const int effects = effectsStarted();
        fire(false);
        EXPECT_EQ(spawn(index).hitPoints < before, c.hit);
        EXPECT_EQ(effectsStarted() - effects, c.hit ? 1 : 0);
        EXPECT_EQ(bonuses(0), c.hit ? std::vector<std::string>{"HEAD"} : std::vector<std::string>{});
        EXPECT_EQ(mechanic->playerTimers[0], c.hit ? 400 : 0);
    }
}

// A grenade kills the grunt and a shot lands in its head while it falls: a hit on an enemy
// already dead is no head shot, so it earns no HEAD bonus and does not double the points that
// its pop-up shows over what the kill scored.
TEST_F(ShotTest, AHeadShotOnAnEnemyAlreadyKilledEarnsNothing) {
    const int index = headOnlyGrunt();
    EnemyType& type = combatLists().enemyTypes.back();
    type.hitZones["body"] = {HitZone{}};
    type.points = 40;
    type.deathClips = {{"DEATH_ZONE(body)", 4}};
    look({0, 0, 2.5f}, {1, 0, 0});
    const PlayerInfo& shooter = GameState::instance()->players[0];
    const Tolm::Vec3 at = spawn(index).worldMatrix(level().map).translation();
    mechanic->splashDamage(at, 5.0f, 0, camera, level(), 1.0e6f, true);
    ASSERT_EQ(spawn(index).deaths, 1);
    ASSERT_EQ(shooter.mission.score, 40);

    const float before = spawn(index).hitPoints;
    fire(false);
    ASSERT_LT(spawn(index).hitPoints, before) << "the shot reached the head";
    const std::vector<std::string> awarded = bonuses(0);
    EXPECT_EQ(std::count(awarded.begin(), awarded.end(), "HEAD"), 0);
    EXPECT_EQ(shooter.mission.headshots, 0);

    std::vector<Level::PointsPopup> popups;
    tick();
    mechanic->collectWarnings(popups);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].points, 40);
}

// Every pellet of a shotgun round hits and does its damage, but the round counts as one hit in
// the statistics, so that accuracy never passes the rounds fired; rays fired late alike.
TEST_F(ShotTest, AShotgunRoundWhosePelletsAllHitCountsOneHit) {
    writeTuning("45:0\n");
    const int index = headOnlyGrunt();
    spawn(index).hitPoints = 1.0e6f;
    look({0, 0, 2.5f}, {1, 0, 0});
    WeaponDef& gun = makeWeapon("shotgun");
    armed->weapons[0] = &gun;
    const MissionRecord& record = GameState::instance()->players[0].mission;
    for (const bool delayed : {false, true}) {
        SCOPED_TRACE(delayed ? "delayed" : "at once");
        gun.delayedFire = delayed;
        const int hits = record.hits;
        const int rounds = record.roundsShot;
        const float before = spawn(index).hitPoints;
        fire(true, 1.0f);
        fire(true, 1.0f);
        if (delayed) tick(120);
        EXPECT_FLOAT_EQ(before - spawn(index).hitPoints, 12.0f);
        EXPECT_EQ(record.roundsShot - rounds, 2);
        EXPECT_EQ(record.hits - hits, 2);
    }
    EXPECT_EQ(record.accuracyPercent(), 100);
}

// The crosshair's hit mark shows while the timer that a hit on an enemy sets runs down.
TEST_F(ShotTest, TheHudShowsTheHitMarkWhileTheHitTimerRuns) {
    writeTuning("17:400\n");
    headOnlyGrunt();
    look({0, 0, 2.5f}, {1, 0, 0});
    LevelTest::RecordingPainter painter;
    level().setPainter(&painter);
    Tolm::Image crosshair, mark;
    // The crosshairs "HELPER_Trg" + k and their hit marks, "HELPER_Trg" + k + "x".
    Level::LevelHudAssets& hud = level().hudAssets;
    for (int k = 0; k < 5; ++k) {
        hud.targeter[k] = {&crosshair, {0.0f, 0.0f, 0.2f, 0.2f}};
        hud.targeterX[k] = {&mark, {0.0f, 0.0f, 0.3f, 0.3f}};
    }
    const auto marksDrawn = [&] {
        painter.clear();
        level().drawHud(0.0f, 0.0f, 0.0f);
        int crosshairs = 0, marks = 0;
        for (const auto& d : painter.images) {
            crosshairs += d.image == &crosshair ? 1 : 0;
            marks += d.image == &mark ? 1 : 0;
        }
        EXPECT_EQ(crosshairs, 1);
        return marks;
    };
    EXPECT_EQ(marksDrawn(), 0);
    fire(false);
    EXPECT_EQ(marksDrawn(), 1);
    tick(39);
    EXPECT_EQ(marksDrawn(), 1);
    tick();
    EXPECT_EQ(marksDrawn(), 0);
}

TEST_F(ShotTest, RaysWithoutEffectsOrWithoutMaterialChangeNothing) {
    addGround(-1);
    fire(false);
    EXPECT_TRUE(armed->hitSounds.empty());
    EXPECT_EQ(effectsStarted(), 0);
    EXPECT_TRUE(mechanic->decals.list().empty());

    collisionWorld().clear();
    addGround(0);
    armed->hitSounds.clear();
    float distance = -1.0f;
    int row = -5;
    Tolm::Vec3 a, b, c;
    Tolm::Vec3 direction{1, 0, -1};
    direction.normalize();
    const Tolm::Vec3 point =
        mechanic->traceShot({0, 0, 10}, direction, distance, row, &level(), 0, false, camera, 5.0f, a, b, c, false);
    EXPECT_NEAR(distance, 14.142f, 1e-3f);
    EXPECT_NEAR(point.x, 10.0f, 1e-4f);
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(armed->hitSounds.empty());
    EXPECT_EQ(effectsStarted(), 0);
    EXPECT_EQ(GameState::instance()->players[0].mission.roundsShot, 1);
    // The level's visibility test goes the same way.
    EXPECT_EQ(mechanic->traceShot(Tolm::Vec3{0, 0, 10}, direction).index, 0);
    EXPECT_EQ(mechanic->traceShot(Tolm::Vec3{0, 0, 10}, Tolm::Vec3{0, 0, 1}).index, -1);
}

TEST_F(ShotTest, TheTwentyFiveThousandthRoundAwardsItsAchievementOnce) {
    std::filesystem::create_directories(CommonAssets::kFolder);
    std::ofstream(std::string(CommonAssets::kFolder) + "layers_JX.txt")
        << "1920, 1080, 0\nlayer info.png HELPER_GameAditionalInfo 0 0 960 540\n";
    CommonAssets::instance()->layout.load(CommonAssets::kFolder);
    AchievementTable::instance().definitions.push_back({u"Achievement bullets", {}, 1});
    PlayerInfo& p = GameState::instance()->players[0];
    p.profile.achievements.assign(1, false);
    p.profile.earnsAchievements = 1;
    p.profile.missions.resize(2);
    p.profile.missions[0].roundsShot = 20000;
    p.profile.missions[1].roundsShot = 4998;

    fire(false);
    EXPECT_FALSE(p.profile.achievements[0]) << "24,999 rounds";
    fire(false);
    EXPECT_TRUE(p.profile.achievements[0]) << "25,000 rounds";
    EXPECT_EQ(p.mission.roundsShot, 2);

    // A projectile sent off is a round fired, and can be the one that earns it.
    p.profile.achievements[0] = false;
    p.profile.missions[1].roundsShot = 4997;
    mechanic->projectileDefs = {ProjectileDef{}};
    mechanic->spawnProjectile(0, 0, -1);
    EXPECT_EQ(p.mission.roundsShot, 3);
    EXPECT_TRUE(p.profile.achievements[0]) << "25,000 rounds with the launch";
}

}  // namespace
}  // namespace SpawnTest
