// The fire logics on scripted buttons: rounds, clips and reserve, heat, reloads, grenades and
// the shotgun's and the tank's own states.
#include <gtest/gtest.h>

#include "WeaponFixture.h"
#include "game/level/Level.h"
#include "game/state/GameState.h"

namespace WeaponTest {
namespace {

constexpr int kFire = 0;
constexpr int kAlternative = 1;
constexpr int kThrow = 2;
constexpr int kReload = 3;

using Weapons = WeaponFixture;

TEST_F(Weapons, NoClipFiresForEverAndShowsMinusOne) {
    WeaponInstance& w = arm(define("mg", "AutoShoot Time: 0.05\n"));
    hold({kFire});
    tick(1000);
    // The cool-down lets a shot go every 5 ticks, but the shot cycle without a recoil animation
    // takes 5 ticks and the next shot comes on the tick after it: one shot every 6 ticks.
    EXPECT_EQ(host.shots.size(), 167u);
    EXPECT_EQ(w.ammoInClip(), -1);
    EXPECT_EQ(w.state, kWeaponShotCycle);
}

TEST_F(Weapons, SniperMagazineHoldsOneRoundThatComesBackAfterTheCooldown) {
    WeaponInstance& w = arm(define("snipe", "Clip Size: 5\nAutoShoot Time: 0.5\nSNIPER_MAG\n"));
    EXPECT_EQ(w.ammoInClip(), 1);
    hold({kFire});
    tick();
    EXPECT_EQ(host.shots.size(), 1u);
    EXPECT_EQ(w.clip, 0);
    hold({kReload});
    tick(49);
    EXPECT_EQ(w.clip, 0);
    EXPECT_NE(w.state, kWeaponReload);
    tick(2);
    EXPECT_EQ(w.clip, 1);
    EXPECT_NE(w.state, kWeaponReload);
}

TEST_F(Weapons, HeatOverheatsOnTheTenthShotUntilTheTriggerIsReleased) {
    WeaponInstance& w = arm(define("hot", "Heat BuildUp: 0.1\nAutoShoot Time: 0.05\n"));
    hold({kFire});
    tick(55);
    EXPECT_EQ(host.shots.size(), 10u);
    EXPECT_EQ(info().overheated, 1);
    EXPECT_FLOAT_EQ(info().weaponHeat, 1.0f);
    tick(100);
    EXPECT_EQ(host.shots.size(), 10u) << "an overheated weapon does not fire";
    EXPECT_TRUE(w.triggerBlocked);
    EXPECT_LT(info().weaponHeat, 1.0f) << "it cools while overheated";
    hold({});
    tick();
    EXPECT_EQ(info().overheated, 0);
    const float heat = info().weaponHeat;
    tick(10);
    EXPECT_NEAR(info().weaponHeat, heat - 0.025f, 1e-5f);
    hold({kFire});
    tick();
    EXPECT_EQ(host.shots.size(), 11u);
}

struct ReloadCase {
    const char* name;
    const char* gun;
    int reserve;
    int clipAfter;
    int reserveAfter;
};

class Reload : public WeaponFixture, public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(Reload, FillsTheClipFromTheReserve) {
    const ReloadCase& c = GetParam();
    WeaponInstance& w = arm(define("rifle", std::string("Clip Size: 30\nReload Time: 0.5\n") + c.gun));
    const int capacity = info().profile.ammoCapacity();
    ASSERT_GE(capacity, c.reserve);
    info().reserveAmmoUsed = capacity - c.reserve;
    w.clip = 10;
    hold({kReload});
    tick();
    EXPECT_EQ(w.state, kWeaponReload);
    hold({});
    tick(49);
    EXPECT_EQ(w.state, kWeaponReload) << "15 frames at 0.3 a tick";
    tick();
    EXPECT_EQ(w.state, kWeaponReady);
    EXPECT_EQ(w.clip, c.clipAfter);
    EXPECT_EQ(capacity - info().reserveAmmoUsed, c.reserveAfter);
}

const ReloadCase kReloads[] = {
    {"SmallReserveEndsEmpty", "", 5, 15, 0},
    {"LargeReserveFillsTheClip", "", 100, 30, 80},
    {"InfiniteClipsLeaveTheReserve", "INFINITE_CLIPS\n", 5, 30, 5},
};
INSTANTIATE_TEST_SUITE_P(Weapons, Reload, ::testing::ValuesIn(kReloads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weapons, CoverDuringAReloadCompletesIt) {
    WeaponInstance& w = arm(define("rifle", "Clip Size: 30\nReload Time: 2\n"));
    info().reserveAmmoUsed = info().profile.ammoCapacity() - 100;
    w.clip = 3;
    hold({kReload});
    tick(5);
    ASSERT_EQ(w.state, kWeaponReload);
    w.cover(true, 0.0f);
    EXPECT_EQ(w.state, kWeaponReady);
    EXPECT_EQ(w.clip, 30);
    EXPECT_EQ(w.lowered, 1.0f);
}

TEST_F(Weapons, AutomaticReloadSendsTheEmptyRifleToThePistol) {
    WeaponInstance& w = arm(define("rifle", "Clip Size: 2\nAutoShoot Time: 0.05\n"));
    info().reserveAmmoUsed = info().profile.ammoCapacity();
    hold({kFire});
    tick(12);
    EXPECT_EQ(host.shots.size(), 2u);
    EXPECT_TRUE(w.shouldAutoReload());
}

struct ThrowCase {
    const char* name;
    int holdTicks;     // the throw button's ticks
    int expectedFuse;  // passed to the launch
};

class GrenadeRelease : public WeaponFixture, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(GrenadeRelease, PassesTheFuse) {
    const ThrowCase& c = GetParam();
    WeaponDef& def = define("rifle",
                            "Weapon object: gun.3DN\nThrow object: throw.3DN\nProjectile Name: grenade\n"
                            "Projectiles Num: STD\nProjectile Cook Frame: 5\nProjectile Throw Frame: 12\n");
    WeaponInstance& w = arm(def);
    hold({kThrow});
    tick(c.holdTicks);
    hold({});
    tick(40);
    ASSERT_EQ(host.launches.size(), 1u);
    EXPECT_EQ(host.launches[0].fuseMs, c.expectedFuse);
    EXPECT_EQ(info().grenadesUsed, 1);
    EXPECT_EQ(info().mission.grenadesThrown, 1);
    EXPECT_EQ(w.state, kWeaponReady);
}

// Two ticks lower the weapon, then the throw model plays one frame a tick; the cook frame is
// reached on the 7th tick and the fuse runs from the 8th, the release tick included. A tap
// releases at the throw frame with no fuse of its own; a grenade held until 90 ms are left
// leaves the hand with 300 ms.
const ThrowCase kThrows[] = {
    {"UncookedKeepsTheDetonationTime", 1, -1},
    {"CookedKeepsItsRemainingFuse", 100, 3000 - 940},
    {"CookedAlmostOutGetsTheMinimum", 297, 300},
};
INSTANTIATE_TEST_SUITE_P(Weapons, GrenadeRelease, ::testing::ValuesIn(kThrows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Weapons, CookingPastTheFuseExplodesInTheHandAndKillsThePlayer) {
    level().state = 1;
    WeaponDef& def = define("rifle",
                            "Weapon object: gun.3DN\nThrow object: throw.3DN\nProjectile Name: grenade\n"
                            "Projectiles Num: STD\nProjectile Cook Frame: 5\n");
    WeaponInstance& w = arm(def);
    host.projectiles[0].particleType = "boom";
    info().damage = 0;
    hold({kThrow});
    tick(306);
    EXPECT_EQ(w.state, kWeaponThrowWindUp);
    EXPECT_GT(w.cookTimer, 0);
    tick();
    EXPECT_EQ(w.state, kWeaponReady);
    EXPECT_TRUE(host.launches.empty());
    EXPECT_EQ(w.cookTimer, -1);
    EXPECT_EQ(info().damage, info().profile.maxHealth());
    // At the emitter node of the throw model held at the cook frame, in the camera's frame.
    ASSERT_EQ(level().timedEffects.size(), 1u);
    const ParticleEmitterInstance* effect = level().findEmitterInstance(level().timedEffects[0].id);
    ASSERT_NE(effect, nullptr);
    const Tolm::Vec3 at = effect->transform.translation();
    EXPECT_NEAR(at.x, 0.0f, 1e-5f);
    EXPECT_NEAR(at.y, 1.0f, 1e-5f);
    EXPECT_NEAR(at.z, 0.5f, 1e-5f);
}

TEST_F(Weapons, UnknownProjectileIsNeitherCookedNorLaunched) {
    WeaponDef& def = define("rifle",
                            "Weapon object: gun.3DN\nThrow object: throw.3DN\nProjectile Name: nothing\n"
                            "Projectiles Num: STD\nProjectile Cook Frame: 5\n");
    WeaponInstance& w = arm(def);
    hold({kThrow});
    tick(30);
    EXPECT_EQ(w.cookTimer, -1);
    hold({});
    tick(40);
    EXPECT_TRUE(host.launches.empty());
    EXPECT_EQ(w.state, kWeaponReady);
}

TEST_F(Weapons, ThrowWithoutThrowModelReleasesAtOnce) {
    WeaponInstance& w = arm(define("rifle", "Projectile Name: grenade\nProjectiles Num: 2\n"));
    hold({kThrow});
    tick();
    ASSERT_EQ(host.launches.size(), 1u);
    EXPECT_EQ(host.launches[0].fuseMs, -1);
    EXPECT_EQ(w.projectilesLeft, 1);
    tick(100);
    EXPECT_EQ(host.launches.size(), 1u) << "a held button throws once";
}

TEST_F(Weapons, AlternativeFireOnlyWithTheFlag) {
    WeaponInstance& plain = arm(define("a", "AutoShoot Time: 1\n"));
    hold({kAlternative});
    tick();
    EXPECT_TRUE(host.shots.empty());
    plain.def->alternativeFire = true;
    tick();
    EXPECT_EQ(host.shots.size(), 1u);
}

TEST_F(Weapons, SemiAutomaticNeedsTheTriggerReleasedBetweenShots) {
    arm(define("pistol", "AutoShoot Time: -0.2\nINFINITE_CLIPS\nClip Size: 12\n"));
    hold({kFire});
    tick(100);
    EXPECT_EQ(host.shots.size(), 1u);
    for (int i = 0; i < 3; ++i) {
        hold({});
        tick();
        hold({kFire});
        tick(30);
    }
    EXPECT_EQ(host.shots.size(), 4u);
}

TEST_F(Weapons, HoldFlagBlocksTheTrigger) {
    WeaponInstance& w = arm(define("a", ""));
    holdFire = true;
    hold({kFire});
    tick(10);
    EXPECT_TRUE(host.shots.empty());
    EXPECT_TRUE(w.triggerBlocked);
}

// The shotgun's model frames: pre-reload 20-25, one shell 25-35, post-reload 35-40.
constexpr const char* kShotgun =
    "Weapon object: gun.3DN\nThrow object: throw.3DN\nClip Size: 6\nAutoShoot Time: -0.8\n"
    "Recoil Start Frame: 0\nRecoil End Frame: 12\nPreReload Start Frame: 20\nPreReload End Frame: 25\n"
    "Reload Start Frame: 25\nReload End Frame: 35\nPostReload Start Frame: 35\nPostReload End Frame: 40\n"
    "Projectile Name: grenade\nProjectiles Num: STD\nSHOTGUN_LOGIC\nSHOTGUN_FIRE\n";

TEST_F(Weapons, ShotgunFiresSixRays) {
    WeaponInstance& w = arm(define("shotgun", kShotgun));
    hold({kFire});
    tick();
    ASSERT_EQ(host.shots.size(), 1u);
    EXPECT_TRUE(host.shots[0].sixRays);
    EXPECT_EQ(w.clip, 5);
}

TEST_F(Weapons, ShotgunFullReloadLoadsShellByShell) {
    auto& w = static_cast<ShotgunInstance&>(arm(define("shotgun", kShotgun)));
    info().reserveAmmoUsed = 0;
    w.clip = 2;
    hold({kReload});
    tick();
    EXPECT_EQ(w.state, kWeaponShotgunOpen);
    hold({});
    tick(5);
    EXPECT_EQ(w.state, kWeaponReload);
    tick(40);
    EXPECT_EQ(w.clip, 6);
    EXPECT_EQ(w.state, kWeaponShotgunClose);
    tick(5);
    EXPECT_EQ(w.state, kWeaponReady);
    EXPECT_EQ(info().reserveAmmoUsed, 0) << "shells do not come from the reserve";
}

TEST_F(Weapons, ShotgunReloadInterruptedFinishesTheShellInProgress) {
    auto& w = static_cast<ShotgunInstance&>(arm(define("shotgun", kShotgun)));
    w.clip = 2;
    hold({kReload});
    tick();
    hold({});
    tick(8);
    ASSERT_EQ(w.state, kWeaponReload);
    hold({kFire});
    tick();
    EXPECT_TRUE(w.stopReload);
    hold({});
    tick(10);
    EXPECT_EQ(w.clip, 3);
    EXPECT_EQ(w.state, kWeaponShotgunClose);
    tick(6);
    EXPECT_EQ(w.state, kWeaponReady);
    EXPECT_TRUE(host.shots.empty());
}

TEST_F(Weapons, ShotgunTakesOneGrenadePerThrow) {
    arm(define("shotgun", kShotgun));
    hold({kThrow});
    tick();
    EXPECT_EQ(info().grenadesUsed, 0) << "nothing is taken before the release";
    hold({});
    tick(60);
    ASSERT_EQ(host.launches.size(), 1u);
    EXPECT_EQ(info().grenadesUsed, 1);
    EXPECT_EQ(info().mission.grenadesThrown, 1);
}

TEST_F(Weapons, ShotgunWithoutThrowModelThrowsAtOnce) {
    std::string text = kShotgun;
    text.erase(text.find("Throw object: throw.3DN\n"), 24);
    arm(define("shotgun", text));
    hold({kThrow});
    tick();
    ASSERT_EQ(host.launches.size(), 1u);
    EXPECT_EQ(info().grenadesUsed, 1);
}

constexpr const char* kTank =
    "Weapon object: gun.3DN\nTANK_LOGIC\nAutoShoot Time: 0.1\nHeat BuildUp: 0.1\nProjectile Name: grenade\n"
    "Projectiles Num: 5\nProjectile Recovery Time: 4\nRecoil Start Frame: 0\nRecoil End Frame: 10\n";

TEST_F(Weapons, TankGunFiresWithoutChangingState) {
    WeaponInstance& w = arm(define("tank", kTank));
    hold({kFire});
    tick(25);
    EXPECT_EQ(host.shots.size(), 3u);
    EXPECT_FALSE(host.shots[0].sixRays);
    EXPECT_EQ(w.state, kWeaponReady);
    EXPECT_TRUE(w.muzzleFlashes.empty());
    EXPECT_NEAR(info().weaponHeat, 0.3f, 1e-5f);
}

TEST_F(Weapons, TankCannonFiresOnTheThrowButtonAndRecovers) {
    auto& w = static_cast<TankInstance&>(arm(define("tank", kTank)));
    hold({kThrow});
    tick();
    ASSERT_EQ(host.launches.size(), 1u);
    EXPECT_TRUE(w.cannonRecoil);
    EXPECT_EQ(w.projectilesLeft, 4);
    EXPECT_EQ(w.recoveryTimer, 4000);
    hold({});
    tick(60);
    EXPECT_FALSE(w.cannonRecoil);
    hold({kThrow});
    tick();
    EXPECT_EQ(host.launches.size(), 2u);
    hold({});
    tick(400);
    EXPECT_EQ(w.projectilesLeft, 4) << "one comes back after 4 s";
    tick(400);
    EXPECT_EQ(w.projectilesLeft, 5);
    EXPECT_EQ(w.recoveryTimer, -1);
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

}  // namespace
}  // namespace WeaponTest
