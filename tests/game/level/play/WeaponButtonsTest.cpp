// Weapons read through the real controls: the mouse and keyboard for player 0 and a virtual
// pad for player 1, one controls poll per tick as the run loop does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/weapons/ProjectileDef.h"
#include "game/combat/weapons/Weapon.h"
#include "game/combat/weapons/WeaponDef.h"
#include "game/level/Level.h"
#include "RecordingHost.h"
#include "game/shell/ControlsFixture.h"

namespace ControlsTest {
namespace {

// Lets the weapons point at a level whose update does nothing, so a test's ticks move just the
// controls and the weapon.
class LevelOnly : public Level::Level {
public:
    void update() override {}
};

// The host's one projectile definition is "grenade".
WeaponTest::RecordingHost grenadeHost() {
    WeaponTest::RecordingHost host;
    host.projectiles.resize(1);
    host.projectiles[0].name = "grenade";
    return host;
}

// Each weapon is a local of its test and goes before the fixture does, so the definition, level
// and host it was made from outlive it.
class WeaponButtons : public Controls {
protected:
    // Packs the text into an archive in memory and has WeaponDef read it back from there, so the
    // definition takes the same way in as a gun file. The unique_ptr in defs_ keeps the returned
    // reference good when a second definition makes the vector grow.
    WeaponDef& define(const std::string& text) {
        BlobWriter writer;
        EXPECT_TRUE(writer.add("assets/guns/gun.gun", std::vector<uint8_t>(text.begin(), text.end())));
        const Blob archive("fixture.zip", writer.build(), nullptr);
        defs_.push_back(std::make_unique<WeaponDef>(assets_, nullptr, "gun", archive));
        return *defs_.back();
    }
    std::unique_ptr<WeaponInstance> arm(WeaponDef& def, int player) {
        auto weapon = createWeaponInstance(def, player, &level_, &host_);
        weapon->cover(false, 0.0f);
        return weapon;
    }
    void tick(WeaponInstance& weapon, int count = 1) {
        for (int i = 0; i < count; ++i) {
            // The poll comes before the update, so a button changed ahead of tick() already counts
            // in its first round.
            pollControls();
            weapon.update(false, false, Tolm::Matrix44(), 60.0f, 0.0f);
        }
    }

    NullAssets assets_;
    LevelOnly level_;
    WeaponTest::RecordingHost host_ = grenadeHost();
    std::vector<std::unique_ptr<WeaponDef>> defs_;
};

TEST_F(WeaponButtons, MouseFiresSemiAutomaticallyAndReloadsOnTheRightButton) {
    auto pistol = arm(define("AutoShoot Time: -0.2\nClip Size: 12\nINFINITE_CLIPS\n"), 0);
    mouseButton(SDL_BUTTON_LEFT, true);
    tick(*pistol, 50);
    EXPECT_EQ(host_.shots.size(), 1u) << "held down, it fires once";
    EXPECT_EQ(pistol->clip, 11);
    // The release gets a tick of its own: unless a poll sees the button up, the next press would
    // look like the same long hold.
    mouseButton(SDL_BUTTON_LEFT, false);
    tick(*pistol);
    mouseButton(SDL_BUTTON_LEFT, true);
    tick(*pistol, 2);
    mouseButton(SDL_BUTTON_LEFT, false);
    tick(*pistol, 30);
    EXPECT_EQ(host_.shots.size(), 2u);
    mouseButton(SDL_BUTTON_RIGHT, true);
    tick(*pistol);
    EXPECT_EQ(pistol->state, kWeaponReload);
    mouseButton(SDL_BUTTON_RIGHT, false);
    // 15 frames at 0.15 a tick.
    tick(*pistol, 101);
    // 15 / 0.15 is 100 ticks, and the 101st leaves one to spare. Two shots had taken the clip from
    // 12 to 10.
    EXPECT_EQ(pistol->clip, 12);
}

TEST_F(WeaponButtons, KeyThrowsOnAFreshPress) {
    auto rifle = arm(define("Projectile Name: grenade\nProjectiles Num: 3\n"), 0);
    key(SDL_SCANCODE_G, true);
    tick(*rifle, 80);
    EXPECT_EQ(host_.launches.size(), 1u);
    key(SDL_SCANCODE_G, false);
    tick(*rifle);
    key(SDL_SCANCODE_G, true);
    tick(*rifle);
    key(SDL_SCANCODE_G, false);
    tick(*rifle);
    EXPECT_EQ(host_.launches.size(), 2u);
    // Two throws out of 3 leave 1; the 80 ticks of holding the key cost one grenade.
    EXPECT_EQ(rifle->projectilesLeft, 1);
}

TEST_F(WeaponButtons, ProjectileWeaponRumblesThePadThatFires) {
    VirtualPad& pad = attachPad();
    pollControls();
    ASSERT_EQ(PlayerControls::instance()->deviceType(1), kControlsPad);
    auto launcher = arm(define("PROJECTILES_FIRE\nPROJECTILES_FIRE_RUMBLE\nProjectile Name: grenade\nProjectiles Num: 4\nClip Size: 4\n"), 1);
    // 32767 is the top of a signed 16-bit axis, a trigger pulled all the way.
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    tick(*launcher);
    EXPECT_EQ(host_.launches.size(), 1u);
    ASSERT_FALSE(pad.rumbles.empty());
    EXPECT_EQ(pad.rumbles.back(), (std::pair<uint16_t, uint16_t>{65535, 0}));
}

}  // namespace
}  // namespace ControlsTest
