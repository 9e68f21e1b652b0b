// The players' weapon slots: registration by name and upgrade level, switching with its
// lowering and raising, the pistol fallback and the way back, drawing and the checkpoint copy.
#include <gtest/gtest.h>

#include "WeaponFixture.h"
#include "game/combat/weapons/PlayerWeapons.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

namespace WeaponTest {
namespace {

constexpr int kFire = 0;
constexpr int kThrow = 2;

// Counts its draws instead of drawing.
class CountingWeapon : public StdWeaponInstance {
public:
    using StdWeaponInstance::StdWeaponInstance;
    void draw() override { ++draws; }
    void drawLight() override { ++lights; }
    int draws = 0;
    int lights = 0;
};

class Slots : public WeaponFixture {
protected:
    void SetUp() override {
        WeaponFixture::SetUp();
        weapons_.host = &host;
    }
    void TearDown() override {
        weapons_.clear();
        WeaponFixture::TearDown();
    }
    // The guns by name: "rifle" (clip 30), "bazooka" (a grenade thrower with a throw model);
    // other names have no file.
    void load(std::initializer_list<const char*> names) {
        auto archive = CombatTest::makeArchive(
            {{"assets/guns/rifle.gun", "Weapon object: gun.3DN\nClip Size: 30\nAutoShoot Time: 0.05\n"},
             {"assets/guns/_pistol.gun", "AutoShoot Time: -0.2\nINFINITE_CLIPS\nClip Size: 12\n"},
             {"assets/guns/_std1.gun", "Clip Size: 30\n"},
             {"assets/guns/bazooka.gun", "Weapon object: gun.3DN\nThrow object: throw.3DN\nProjectile Name: grenade\n"
                                         "Projectiles Num: STD\nProjectile Throw Frame: 12\n"}});
        for (const char* name : names) weapons_.addWeapon(name, assets, *archive, &level());
    }
    void step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            pollButtons();
            weapons_.update(camera, 60.0f, 0.0f);
        }
    }
    std::string current(int player = 0) { return weapons_.slots[player].currentName(); }

    PlayerWeapons weapons_;
};

TEST_F(Slots, StandardWeaponIsRegisteredAtThePlayersUpgradeLevel) {
    activatePlayers({0, 1});
    info(0).profile.upgrades[0] = {3, 3};
    info(0).profile.upgrades[1] = {3, 2};
    load({"_pistol", "_std1", "_std2", "_std3", "_std4", "_std3", "rifle", "std5"});
    std::vector<std::string> names;
    for (const auto& entry : weapons_.slots[0].weapons) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"_pistol", "rifle", "std"}));
    EXPECT_EQ(weapons_.slots[0].find("std")->def->name, "_std3");
    EXPECT_EQ(weapons_.slots[1].find("std")->def->name, "_std1") << "no type-3 upgrade is level 1";
    EXPECT_EQ(weaponDefs().size(), 7u) << "each name is read once";
}

TEST_F(Slots, FirstSwitchRaisesTheWeaponAndLaterOnesLowerThenRaise) {
    load({"_pistol", "rifle"});
    weapons_.changeWeapon("rifle", 0, 0.0f, false);
    EXPECT_EQ(current(), "rifle");
    step();
    EXPECT_EQ(weapons_.slots[0].current->lowered, 0.0f);
    weapons_.changeWeapon("_pistol", 0, 0.1f, false);
    step(5);
    EXPECT_EQ(current(), "rifle");
    step(6);
    EXPECT_EQ(current(), "_pistol");
    EXPECT_EQ(weapons_.slots[0].pending, nullptr);
    step(11);
    EXPECT_EQ(weapons_.slots[0].current->lowered, 0.0f);
}

TEST_F(Slots, SwitchWaitsForAThrowToEnd) {
    load({"rifle", "bazooka"});
    weapons_.changeWeapon("bazooka", 0, 0.0f, false);
    held[0] = {kThrow};
    step();
    ASSERT_EQ(weapons_.slots[0].current->state, kWeaponThrowWindUp);
    weapons_.changeWeapon("rifle", 0, 0.05f, false);
    step(10);
    EXPECT_EQ(current(), "bazooka");
    EXPECT_TRUE(isThrowState(weapons_.slots[0].current->state));
    held[0] = {};
    step(60);
    EXPECT_EQ(current(), "rifle");
    EXPECT_EQ(host.launches.size(), 1u);
}

TEST_F(Slots, EmptyWeaponGivesThePistolAndAmmunitionBringsItBack) {
    load({"_pistol", "rifle"});
    info().reserveAmmoUsed = info().profile.ammoCapacity();
    weapons_.changeWeapon("rifle", 0, 0.0f, false);
    weapons_.slots[0].current->clip = 1;
    held[0] = {kFire};
    step(10);
    held[0] = {};
    // The last shot's cycle ends on the 6th tick; then the rifle goes down over 0.3 s and the
    // pistol comes up.
    step(24);
    EXPECT_EQ(current(), "rifle");
    EXPECT_NE(weapons_.slots[0].pending, nullptr);
    step(6);
    EXPECT_EQ(current(), "_pistol");
    EXPECT_EQ(weapons_.slots[0].lastFiniteWeapon, "rifle");
    step(30);
    EXPECT_EQ(weapons_.slots[0].current->lowered, 0.0f);

    info().reserveAmmoUsed = 0;
    weapons_.leavePistol(0);
    EXPECT_EQ(weapons_.slots[0].find("rifle")->clip, 30) << "the clip is refilled";
    EXPECT_EQ(info().reserveAmmoUsed, 30);
    step(47);
    EXPECT_EQ(current(), "_pistol");
    step(6);
    EXPECT_EQ(current(), "rifle");
}

TEST_F(Slots, SwitchToAnUnregisteredNameIsIgnoredUnlessTheReserveIsEmpty) {
    load({"_pistol", "rifle"});
    weapons_.changeWeapon("rifle", 0, 0.0f, false);
    weapons_.changeWeapon("minigun", 0, 0.0f, false);
    EXPECT_EQ(weapons_.slots[0].pending, nullptr);
    EXPECT_EQ(current(), "rifle");
    info().reserveAmmoUsed = info().profile.ammoCapacity();
    weapons_.changeWeapon("minigun", 0, 0.0f, false);
    ASSERT_NE(weapons_.slots[0].pending, nullptr);
    EXPECT_EQ(weapons_.slots[0].pending->def->name, "_pistol");
}

TEST_F(Slots, ChangeForEveryPlayer) {
    load({"rifle"});
    weapons_.changeWeapon("rifle", -1, 0.0f, false);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(current(p), "rifle") << p;
}

TEST_F(Slots, QuestionsWithoutAWeapon) {
    load({"rifle"});
    EXPECT_EQ(weapons_.currentWeaponDef(0), nullptr);
    EXPECT_EQ(weapons_.weaponStatus(0).iconId, -1);
    EXPECT_EQ(weapons_.weaponState(0), 0);
    float length = 0.0f, played = 5.0f;
    weapons_.reloadFrames(0, length, played);
    EXPECT_EQ(length, 1.0f);
    EXPECT_EQ(played, 0.0f);
    EXPECT_FALSE(weapons_.isFiring(0));
    PlayerControls::instance()->current[0][kThrow] = 1;
    EXPECT_TRUE(weapons_.isFiring(0)) << "the throw button itself";
    Tolm::Matrix34 m;
    EXPECT_FALSE(weapons_.mainWeaponNodeMatrix("muzzle", m));
    weapons_.changeWeapon("rifle", 0, 0.0f, false);
    step();
    EXPECT_TRUE(weapons_.mainWeaponNodeMatrix("muzzle", m));
    EXPECT_FALSE(weapons_.mainWeaponNodeMatrix("nothing", m));
    EXPECT_EQ(weapons_.weaponStatus(0).clip, 30);
}

TEST_F(Slots, ModelsAreDrawnForOnePlayerOnly) {
    WeaponDef& def = define("rifle", "");
    auto one = std::make_unique<CountingWeapon>(0, &level(), &def, &host);
    auto two = std::make_unique<CountingWeapon>(1, &level(), &def, &host);
    CountingWeapon& first = *one;
    CountingWeapon& second = *two;
    weapons_.slots[0].weapons["rifle"] = std::move(one);
    weapons_.slots[1].weapons["rifle"] = std::move(two);
    weapons_.slots[0].current = &first;
    weapons_.slots[1].current = &second;
    weapons_.weaponLight = true;
    weapons_.draw(false);
    EXPECT_EQ(first.draws, 1);
    EXPECT_EQ(first.lights, 1);
    weapons_.draw(true);
    EXPECT_EQ(first.draws, 1) << "the avatar is hidden";
    activatePlayers({0, 1});
    weapons_.draw(false);
    EXPECT_EQ(first.draws, 1);
    EXPECT_EQ(second.draws, 0);
    EXPECT_EQ(first.lights, 3);
    EXPECT_EQ(second.lights, 1);
}

TEST_F(Slots, CheckpointCopyKeepsTheWeaponsInHandAndTheirState) {
    load({"_pistol", "rifle"});
    weapons_.changeWeapon("rifle", 0, 0.0f, false);
    weapons_.changeWeapon("_pistol", 0, 0.25f, false);
    weapons_.slots[0].find("rifle")->clip = 7;
    weapons_.holdFire = true;
    weapons_.weaponBob = false;
    PlayerWeapons saved;
    saved = weapons_;
    weapons_.slots[0].find("rifle")->clip = 1;
    weapons_.resetAll();
    weapons_ = saved;
    EXPECT_EQ(current(), "rifle");
    EXPECT_EQ(weapons_.slots[0].pending->def->name, "_pistol");
    EXPECT_EQ(weapons_.slots[0].find("rifle")->clip, 7);
    EXPECT_EQ(weapons_.slots[0].switchSpeed, 0.25f);
    EXPECT_TRUE(weapons_.holdFire);
    EXPECT_TRUE(weapons_.weaponBob) << "the bob flag is not part of the copy";
    EXPECT_NE(weapons_.slots[0].current, saved.slots[0].current) << "instances of its own";
}

}  // namespace
}  // namespace WeaponTest
