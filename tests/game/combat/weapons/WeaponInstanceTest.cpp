// A weapon's fire logic blocked by the hold flag, a projectile name without a definition, and
// the flash layers of the muzzle-flash variant. (The fire logics on scripted input are in
// WeaponScriptTest.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "WeaponFixture.h"
#include "engine/core/Log.h"
#include "game/level/Level.h"
#include "game/shell/LogicalButtons.h"

namespace WeaponTest {
namespace {


using Weapons = WeaponFixture;

TEST_F(Weapons, UnknownProjectileIsNeitherCookedNorLaunched) {
    WeaponDef& def = define("rifle",
                            "Weapon object: gun.3DN\nThrow object: throw.3DN\nProjectile Name: nothing\n"
                            "Projectiles Num: STD\nProjectile Cook Frame: 5\n");
    WeaponInstance& w = arm(def);
    hold({kButtonThrow});
    tick(30);
    EXPECT_EQ(w.cookTimer, -1);
    hold({});
    tick(40);
    EXPECT_TRUE(host.launches.empty());
    EXPECT_EQ(w.state, kWeaponReady);
}

TEST_F(Weapons, HoldFlagBlocksTheTrigger) {
    WeaponInstance& w = arm(define("a", ""));
    holdFire = true;
    hold({kButtonFire});
    tick(10);
    EXPECT_TRUE(host.shots.empty());
    EXPECT_TRUE(w.triggerBlocked);
}

TEST_F(Weapons, MuzzleFlashVariantSelectsTheFlashLayers) {
    WeaponInstance& w = arm(define("rifle", "Weapon object: gun.3DN\n"));
    tick();
    EXPECT_EQ(w.partMask, "100000000000000000000000");
    level().muzzleFlash[0].timeMs = 50;
    level().muzzleFlash[0].variant = 8;
    tick();
    EXPECT_EQ(w.partMask, "101010000000000000000000");
}

// The recoil animation plays at the gun model's rate. A rate below 0 or NaN from the model's
// file never brought the frame to the recoil's end: the gun stayed in its shot for good and
// never fired again. Such a model ends the recoil at once.
TEST_F(Weapons, RecoilEndsWhateverTheModelsFrameRate) {
    for (float fps : {100.0f, -100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(fps);
        Loader::Scene3DN scene = gunModel();
        scene.fps = fps;
        CombatTest::LoadedModel model(scene);
        assets.objects["data/assets/gun.3DN"] = &model.object;
        WeaponInstance& w = arm(define("rifle", "Weapon object: gun.3DN\nRecoil Start Frame: 0\n"
                                                "Recoil End Frame: 10\nAutoShoot Time: 0.05\n"));
        hold({kButtonFire});
        tick();
        ASSERT_EQ(w.state, kWeaponShotCycle);
        hold({});
        for (int t = 0; t < 30 && w.state != kWeaponReady; ++t) tick();
        EXPECT_EQ(w.state, kWeaponReady);
        weapons.clear();
        defs.clear();
        host.shots.clear();
    }
    assets.objects["data/assets/gun.3DN"] = &gun->object;
}

// 1e999 reads as an infinity. Taken as they were, the recoil smoke's scales put NaN into every
// particle the shot made.
TEST_F(Weapons, ParticleScalesPastTheFloatRangeKeepTheirDefaults) {
    ParticleEmitterDef puff;
    puff.particlesPerBurst = {4.0f, 4.0f};
    puff.lifetime = {1.0f, 1.0f};
    puff.launchSpeed = {1.0f, 1.0f};
    puff.zones.push_back({});
    level().particles.addSystem({"smoke", {puff}, {}});
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    WeaponDef& def = define("rifle", "Weapon object: gun.3DN\nRecoil Particle Name: smoke\n"
                                     "Recoil Particle Power: 1e999\nRecoil Particle Size: -1e999\n"
                                     "Hit Particle Intens: 1e39\n");
    const std::string log = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);
    for (const char* key : {"Recoil Particle Power", "Recoil Particle Size", "Hit Particle Intens"})
        EXPECT_NE(log.find(std::string("assets/guns/rifle.gun: ") + key + " is past the float range"),
                  std::string::npos)
            << key << "\n" << log;
    EXPECT_EQ(def.hitParticleIntens, 1.0f);

    arm(def);
    hold({kButtonFire});
    tick();
    ASSERT_EQ(host.shots.size(), 1u);
    for (int t = 0; t < 3; ++t) level().particles.update(0.01f);
    ASSERT_GT(level().particles.particleCount(), 0);
    for (int32_t i = 0; i < level().particles.particleCount(); ++i) {
        const Particle_Instance& p = level().particles.particle(i);
        EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z)) << i;
    }
}

// The HUD's status carries the reload time in whole seconds. A time past the int range (or
// past the float range) was cast as it came, which wrapped it to the lowest int.
TEST_F(Weapons, StatusReloadSecondsStopAtTheIntRange) {
    const std::pair<const char*, int32_t> cases[] = {
        {"1.9", 1}, {"-2.5", -2}, {"3e9", std::numeric_limits<int32_t>::max()},
        {"1e39", std::numeric_limits<int32_t>::max()}, {"-1e39", std::numeric_limits<int32_t>::min()}};
    for (const auto& [time, seconds] : cases) {
        SCOPED_TRACE(time);
        const WeaponInstance& w = arm(define(std::string("gun") + std::to_string(defs.size()),
                                             std::string("Reload Time: ") + time + "\n"));
        EXPECT_EQ(w.getStatus().reloadSeconds, seconds);
    }
}

}  // namespace
}  // namespace WeaponTest
