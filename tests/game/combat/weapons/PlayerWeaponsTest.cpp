// The players' weapon slots: switching with its lowering and raising, names not registered,
// the questions without a weapon and the checkpoint copy. (Registration, the pistol fallback,
// the switch during a throw and the drawing play out on scripted input in WeaponScriptTest.cpp.)
#include <gtest/gtest.h>

#include "WeaponFixture.h"
#include "game/combat/weapons/PlayerWeapons.h"
#include "game/state/GameState.h"

namespace WeaponTest {
namespace {

// Tests drive the slots directly through their own PlayerWeapons, so no level run is needed: load
// registers guns, step plays updates and current reads the name in a player's hand.
class Slots : public WeaponFixture {
protected:
    void SetUp() override {
        WeaponFixture::SetUp();
        weapons_.host = &host;
    }
    void TearDown() override {
        // The weapons go before the base fixture is taken down, while the host they point to is
        // still in use.
        weapons_.clear();
        WeaponFixture::TearDown();
    }
    // The guns by name: "rifle" (clip 30) and "_pistol"; other names have no file.
    void load(std::initializer_list<const char*> names) {
        auto archive = CombatTest::makeArchive(
            {{"assets/guns/rifle.gun", "Weapon object: gun.3DN\nClip Size: 30\nAutoShoot Time: 0.05\n"},
             {"assets/guns/_pistol.gun", "AutoShoot Time: -0.2\nINFINITE_CLIPS\nClip Size: 12\n"}});
        for (const char* name : names) weapons_.addWeapon(name, assets, *archive, &level());
    }
    void step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The buttons are polled before each update, so every update sees fresh input.
            pollButtons();
            weapons_.update(camera, 60.0f, 0.0f);
        }
    }
    std::string current(int player = 0) { return weapons_.slots[player].currentName(); }

    PlayerWeapons weapons_;
};

TEST_F(Slots, FirstSwitchRaisesTheWeaponAndLaterOnesLowerThenRaise) {
    load({"_pistol", "rifle"});
    // With empty hands there is nothing to lower, so the rifle is in hand at once, before any
    // update.
    weapons_.changeWeapon("rifle", 0, 0.0f, false);
    EXPECT_EQ(current(), "rifle");
    step();
    EXPECT_EQ(weapons_.slots[0].current->lowered, 0.0f);
    weapons_.changeWeapon("_pistol", 0, 0.1f, false);
    // At 0.1 an update, five updates are not enough to bring the rifle down. The swap must come by
    // the eleventh, and eleven more raise the pistol fully.
    step(5);
    EXPECT_EQ(current(), "rifle");
    step(6);
    EXPECT_EQ(current(), "_pistol");
    EXPECT_EQ(weapons_.slots[0].pending, nullptr);
    step(11);
    EXPECT_EQ(weapons_.slots[0].current->lowered, 0.0f);
}

TEST_F(Slots, SwitchToAnUnregisteredNameIsIgnoredUnlessTheReserveIsEmpty) {
    load({"_pistol", "rifle"});
    weapons_.changeWeapon("rifle", 0, 0.0f, false);
    weapons_.changeWeapon("minigun", 0, 0.0f, false);
    EXPECT_EQ(weapons_.slots[0].pending, nullptr);
    EXPECT_EQ(current(), "rifle");
    // The reserve is counted by rounds used, so setting that to the capacity leaves none. The same
    // unknown name that was ignored above now brings up the pistol.
    info().reserveAmmoUsed = info().profile.ammoCapacity();
    weapons_.changeWeapon("minigun", 0, 0.0f, false);
    ASSERT_NE(weapons_.slots[0].pending, nullptr);
    EXPECT_EQ(weapons_.slots[0].pending->def->name, "_pistol");
}

TEST_F(Slots, ChangeForEveryPlayer) {
    load({"rifle"});
    // Player -1 stands for all four slots.
    weapons_.changeWeapon("rifle", -1, 0.0f, false);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(current(p), "rifle") << p;
}

TEST_F(Slots, QuestionsWithoutAWeapon) {
    load({"rifle"});
    // Registering a gun puts it in nobody's hand.
    EXPECT_EQ(weapons_.currentWeaponDef(0), nullptr);
    EXPECT_EQ(weapons_.weaponStatus(0).iconId, -1);
    EXPECT_EQ(weapons_.weaponState(0), 0);
    // Both start at values other than the expected answers, so the call has to write them. A
    // length of 1 also keeps played / length defined.
    float length = 0.0f, played = 5.0f;
    weapons_.reloadFrames(0, length, played);
    EXPECT_EQ(length, 1.0f);
    EXPECT_EQ(played, 0.0f);
    Tolm::Matrix34 m;
    EXPECT_FALSE(weapons_.mainWeaponNodeMatrix("muzzle", m));
    weapons_.changeWeapon("rifle", 0, 0.0f, false);
    step();
    EXPECT_TRUE(weapons_.mainWeaponNodeMatrix("muzzle", m));
    EXPECT_FALSE(weapons_.mainWeaponNodeMatrix("nothing", m));
    EXPECT_EQ(weapons_.weaponStatus(0).clip, 30);
}

TEST_F(Slots, CheckpointCopyKeepsTheWeaponsInHandAndTheirState) {
    load({"_pistol", "rifle"});
    weapons_.changeWeapon("rifle", 0, 0.0f, false);
    // No update follows, so the copy is taken in mid-switch: rifle in hand, pistol pending.
    weapons_.changeWeapon("_pistol", 0, 0.25f, false);
    weapons_.slots[0].find("rifle")->clip = 7;
    weapons_.holdFire = true;
    weapons_.weaponBob = false;
    PlayerWeapons saved;
    saved = weapons_;
    // Changed after the copy was taken: if the copy shared its weapons with the original, the 7
    // checked below would read 1.
    weapons_.slots[0].find("rifle")->clip = 1;
    weapons_.resetAll();
    weapons_ = saved;
    EXPECT_EQ(current(), "rifle");
    EXPECT_EQ(weapons_.slots[0].pending->def->name, "_pistol");
    EXPECT_EQ(weapons_.slots[0].find("rifle")->clip, 7);
    EXPECT_EQ(weapons_.slots[0].switchSpeed, 0.25f);
    EXPECT_TRUE(weapons_.holdFire);
    // It was false when the copy was taken, so a copied flag would come back false here.
    EXPECT_TRUE(weapons_.weaponBob) << "the bob flag is not part of the copy";
    EXPECT_NE(weapons_.slots[0].current, saved.slots[0].current) << "instances of its own";
}

}  // namespace
}  // namespace WeaponTest
