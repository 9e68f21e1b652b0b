// The players' weapons on scripted input: mouse, key and pad events read by one controls poll
// per tick, the weapons updated as the combat manager's tick does, and their state looked at
// after chosen ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "WeaponFixture.h"
#include "game/combat/weapons/PlayerWeapons.h"
#include "game/level/Level.h"
#include "game/state/GameState.h"
#include "scene/SceneFrame.h"

namespace WeaponTest {
namespace {

// What happens before a tick's poll: an input, or what the level script, the "AMMO" pick-up
// and a restart of the level do to the weapons.
enum class Act { Press, Release, Switch, Cover, Ammo, Restart };

struct Step {
    int tick;
    Act act;
    Press input = Press::LeftButton;
    const char* weapon = nullptr;  // Switch
    float seconds = 0.0f;          // Switch
};

Step press(int tick, Press input) { return {tick, Act::Press, input}; }
Step release(int tick, Press input) { return {tick, Act::Release, input}; }
// Player 0 switches weapons.
Step switchTo(int tick, const char* weapon, float seconds) {
    return {tick, Act::Switch, Press::LeftButton, weapon, seconds};
}
// Every weapon in hand goes down at once, as in cover.
Step cover(int tick) { return {tick, Act::Cover}; }
// Player 0 picks up ammunition: a full reserve, and back from the pistol.
Step ammo(int tick) { return {tick, Act::Ammo}; }
// The level starts again from its beginning: the players' records and weapons are reset and
// the script's first weapon change gives the hands' weapons back.
Step restart(int tick) { return {tick, Act::Restart}; }

// What is looked at, of one player and his weapon in hand (or a named one of his).
enum class Look {
    Shots, ShotDamage, SixRays, Launches, Fuse, Clip, State, Heat, Overheated, Firing, Reserve, Grenades, Thrown,
    Projectiles, Recovery, Cook, Dead, BlastX, BlastY, BlastZ, Lowered, StopReload, CannonRecoil, Flashes,
    Rumbles, Pending, Registered, Definitions, BodyDraws, HiddenBodyDraws, LightDraws, Holding,
};
constexpr const char* kLookNames[] = {
    "shots", "shot damage", "six rays", "launches", "fuse", "clip", "state", "heat", "overheated", "firing",
    "reserve", "grenades used", "grenades thrown", "projectiles left", "recovery timer", "cook timer", "dead",
    "blast x", "blast y", "blast z", "lowered", "stop reload", "cannon recoil", "muzzle flashes", "rumbles",
    "pending", "registered weapons", "definitions", "body draws", "body draws with the avatar hidden",
    "light draws", "holding",
};
static_assert(std::size(kLookNames) == static_cast<size_t>(Look::Holding) + 1);

struct Expect {
    int tick;
    Look look;
    double value;
    int player = 0;
    const char* weapon = nullptr;  // Holding: the name in hand; otherwise that weapon, not the one in hand
};

Expect at(int tick, Look look, double value, int player = 0) { return {tick, look, value, player}; }
Expect holding(int tick, const char* weapon) { return {tick, Look::Holding, 0.0, 0, weapon}; }
Expect of(const char* weapon, Expect e) {
    e.weapon = weapon;
    return e;
}

struct Gun {
    const char* name;
    std::string text;
};

struct Hand {
    int player;
    const char* weapon;
};

struct WeaponScript {
    const char* name;
    std::vector<Gun> guns;
    std::vector<Step> steps;
    std::vector<Expect> expects;
    std::vector<Hand> hands = {{0, "gun"}};
    std::vector<int> players = {0};  // active; player 1 plays on a virtual pad
    int reserve = -1;                // rounds left in the reserves of the hands' players; -1: all 200
    int clip = -1;                   // rounds in the clips of the weapons in hand; -1: as they come
    int standardLevel = 0;           // player 0's standard-weapon upgrade; 0: none
};

constexpr Press kLeft = Press::LeftButton;
constexpr Press kRight = Press::RightButton;
constexpr Press kMiddle = Press::MiddleButton;
constexpr Press kG = Press::KeyG;
constexpr Press kAlt = Press::AltButton;
constexpr Press kTrigger = Press::PadTrigger;
constexpr Press kLeftTrigger = Press::PadLeftTrigger;
constexpr Press kShoulder = Press::PadShoulder;

using L = Look;

// A grenade thrower over the throw model: the cook frame is reached on the 7th tick after the
// press (two ticks lower the weapon, then one frame a tick), and a tap lets go at frame 12.
constexpr const char* kCooking =
    "Weapon object: gun.3DN\nThrow object: throw.3DN\nProjectile Name: grenade\nProjectiles Num: STD\n"
    "Projectile Cook Frame: 5\n";
const std::string kGrenade = std::string(kCooking) + "Projectile Throw Frame: 12\n";
// The shotgun's model frames: pre-reload 20-25, one shell 25-35, post-reload 35-40.
constexpr const char* kShotgun =
    "Weapon object: gun.3DN\nThrow object: throw.3DN\nClip Size: 6\nAutoShoot Time: -0.8\n"
    "Recoil Start Frame: 0\nRecoil End Frame: 12\nPreReload Start Frame: 20\nPreReload End Frame: 25\n"
    "Reload Start Frame: 25\nReload End Frame: 35\nPostReload Start Frame: 35\nPostReload End Frame: 40\n"
    "Projectile Name: grenade\nProjectiles Num: STD\nSHOTGUN_LOGIC\nSHOTGUN_FIRE\n";
std::string withoutThrowModel(std::string text) {
    return text.erase(text.find("Throw object: throw.3DN\n"), 24);
}
std::string withoutWeaponModel(std::string text) {
    return text.erase(text.find("Weapon object: gun.3DN\n"), 23);
}
constexpr const char* kTank =
    "Weapon object: gun.3DN\nTANK_LOGIC\nAutoShoot Time: 0.1\nHeat BuildUp: 0.1\nProjectile Name: grenade\n"
    "Projectiles Num: 5\nProjectile Recovery Time: 4\nRecoil Start Frame: 0\nRecoil End Frame: 10\n";
constexpr const char* kRifle = "Weapon object: gun.3DN\nClip Size: 30\nAutoShoot Time: 0.05\n";
constexpr const char* kPistol = "AutoShoot Time: -0.2\nINFINITE_CLIPS\nClip Size: 12\n";
constexpr const char* kReload = "Clip Size: 30\nReload Time: 0.5\n";

// The reload of 15 frames at 0.3 a tick starts on the press and ends 50 ticks later.
WeaponScript reload(const char* name, const char* extra, int reserve, int clipAfter, int reserveAfter) {
    return {.name = name,
            .guns = {{"gun", std::string(kReload) + extra}},
            .steps = {press(1, kRight), release(2, kRight)},
            .expects = {at(1, L::State, kWeaponReload), at(50, L::State, kWeaponReload), at(51, L::State, kWeaponReady),
                        at(51, L::Clip, clipAfter), at(51, L::Reserve, reserveAfter)},
            .reserve = reserve,
            .clip = 10};
}

// A shot of the gun model whose recoil runs over frames 10 to 20 (the extra lines come after and
// may change it) ends its cycle on the next tick; then the reload button starts a reload.
WeaponScript shotCycle(const char* name, const char* extra) {
    return {.name = name,
            .guns = {{"gun", std::string("Weapon object: gun.3DN\nClip Size: 30\nRecoil Start Frame: 10\n"
                                         "Recoil End Frame: 20\n") + extra}},
            .steps = {press(1, kLeft), release(2, kLeft), press(3, kRight), release(4, kRight)},
            .expects = {at(1, L::Shots, 1), at(1, L::State, kWeaponShotCycle), at(2, L::State, kWeaponReady),
                        at(3, L::State, kWeaponReload)}};
}

// A grenade let go after the button's ticks; it is in the air 40 ticks after the release.
WeaponScript grenadeRelease(const char* name, int heldTicks, int fuse) {
    const int done = heldTicks + 40;
    return {.name = name,
            .guns = {{"gun", kGrenade}},
            .steps = {press(1, kMiddle), release(1 + heldTicks, kMiddle)},
            .expects = {at(done, L::Launches, 1), at(done, L::Fuse, fuse), at(done, L::Grenades, 1),
                        at(done, L::Thrown, 1), at(done, L::State, kWeaponReady)}};
}

const WeaponScript kScripts[] = {
    // The cool-down lets a shot go every 5 ticks, but the shot cycle without a recoil animation
    // takes 5 ticks and the next shot comes on the tick after it: one shot every 6 ticks.
    {.name = "NoClipFiresForEver",
     .guns = {{"gun", "AutoShoot Time: 0.05\n"}},
     .steps = {press(1, kLeft)},
     .expects = {at(1, L::Shots, 1), at(1000, L::Shots, 167), at(1000, L::Clip, -1),
                 at(1000, L::State, kWeaponShotCycle)}},
    // A muzzle flash plays on the weapon model and ends at its last frame. A weapon without a
    // model (or whose model never loads) had no frames to play its flashes to their end: each
    // shot added one for good, a list the weapon walked every tick and the checkpoint copied.
    // Such a weapon keeps no flashes; one whose model is there plays them out.
    {.name = "WeaponWithoutAModelKeepsNoMuzzleFlashes",
     .guns = {{"gun", "AutoShoot Time: 0.05\n"}},
     .steps = {press(1, kLeft)},
     .expects = {at(1, L::Flashes, 0), at(997, L::Shots, 167), at(997, L::Flashes, 0)}},
    {.name = "WeaponModelPlaysItsMuzzleFlashesOut",
     .guns = {{"gun", "Weapon object: gun.3DN\nAutoShoot Time: 0.05\n"}},
     .steps = {press(1, kLeft), release(2, kLeft)},
     .expects = {at(1, L::Flashes, 1), at(10, L::Flashes, 1), at(11, L::Flashes, 0)}},
    // The round comes back when the 500 ms cool-down has run out, whatever the reload button.
    {.name = "SniperMagazineHoldsOneRoundThatComesBackAfterTheCooldown",
     .guns = {{"gun", "Clip Size: 5\nAutoShoot Time: 0.5\nSNIPER_MAG\n"}},
     .steps = {press(1, kTrigger), release(2, kTrigger), press(2, kShoulder), press(60, kTrigger)},
     .expects = {at(1, L::Shots, 1, 1), at(1, L::Clip, 0, 1), at(51, L::Clip, 0, 1), at(52, L::Clip, 1, 1),
                 at(52, L::State, kWeaponReady, 1), at(60, L::Shots, 2, 1), at(60, L::Clip, 0, 1)},
     .hands = {{1, "gun"}},
     .players = {1}},
    // The tenth shot (tick 55) overheats; held on, the trigger is blocked and the heat falls
    // 0.0025 a tick; the release clears the overheating.
    {.name = "HeatOverheatsOnTheTenthShotUntilTheTriggerIsReleased",
     .guns = {{"gun", "Heat BuildUp: 0.1\nAutoShoot Time: 0.05\n"}},
     .steps = {press(1, kLeft), release(156, kLeft), press(167, kLeft)},
     .expects = {at(1, L::Firing, 0), at(49, L::Overheated, 0), at(55, L::Shots, 10), at(55, L::Overheated, 1),
                 at(55, L::Heat, 1.0), at(155, L::Shots, 10), at(155, L::Firing, 1), at(155, L::Heat, 0.75),
                 at(156, L::Overheated, 0), at(156, L::Heat, 0.7475), at(166, L::Heat, 0.7225),
                 at(167, L::Shots, 11)}},
    // The heat is shared by the player's weapons and runs from 0 to 1. A heat build-up below 0
    // drove it below 0 while the trigger was held, banking cool-down for the next weapon (and a
    // heat bar of negative width on the HUD): it stops at 0, so the next weapon overheats on its
    // tenth shot as ever.
    {.name = "HeatBuildUpBelowZeroStopsTheHeatAtZero",
     .guns = {{"cooler", "Heat BuildUp: -0.5\nAutoShoot Time: 0.05\n"},
              {"gun", "Heat BuildUp: 0.1\nAutoShoot Time: 0.05\n"}},
     .steps = {press(1, kLeft), switchTo(30, "gun", 0.0f)},
     .expects = {at(29, L::Shots, 5), at(29, L::Heat, 0.0), at(84, L::Overheated, 0), at(85, L::Shots, 15),
                 at(85, L::Overheated, 1)},
     .hands = {{0, "cooler"}}},
    reload("SmallReserveEndsTheReloadEmpty", "", 5, 15, 0),
    reload("LargeReserveFillsTheClip", "", 100, 30, 80),
    reload("InfiniteClipsLeaveTheReserve", "INFINITE_CLIPS\n", 5, 30, 5),
    // A reload time of 0 takes one tick. One below 0 (or so long the pace rounds to 0) moved the
    // frame away from the reload's end, or not at all: the gun stayed in its reload for good.
    {.name = "ReloadTimeOfZeroTakesOneTick",
     .guns = {{"gun", "Clip Size: 30\nReload Time: 0\n"}},
     .steps = {press(1, kRight), release(2, kRight)},
     .expects = {at(1, L::State, kWeaponReload), at(2, L::State, kWeaponReady), at(2, L::Clip, 30)},
     .reserve = 100,
     .clip = 10},
    {.name = "ReloadTimeBelowZeroTakesOneTickAsZeroDoes",
     .guns = {{"gun", "Clip Size: 30\nReload Time: -0.5\n"}},
     .steps = {press(1, kRight), release(2, kRight)},
     .expects = {at(1, L::State, kWeaponReload), at(2, L::State, kWeaponReady), at(2, L::Clip, 30)},
     .reserve = 100,
     .clip = 10},
    {.name = "ReloadTimeTooLongToStepTakesOneTick",
     .guns = {{"gun", "Clip Size: 30\nReload Time: 1e39\n"}},
     .steps = {press(1, kRight), release(2, kRight)},
     .expects = {at(1, L::State, kWeaponReload), at(2, L::State, kWeaponReady), at(2, L::Clip, 30)},
     .reserve = 100,
     .clip = 10},
    // A reload time so long that its pace, though above 0, no longer moves a frame of the
    // range (15 frames from frame 100) held the gun in its reload for good.
    {.name = "ReloadTimeTooLongToMoveTheFrameTakesOneTick",
     .guns = {{"gun", "Clip Size: 30\nReload Time: 1e30\nReload Start Frame: 100\nReload End Frame: 115\n"}},
     .steps = {press(1, kRight), release(2, kRight)},
     .expects = {at(1, L::State, kWeaponReload), at(2, L::State, kWeaponReady), at(2, L::Clip, 30)},
     .reserve = 100,
     .clip = 10},
    // The same for the shot: a recoil time or a time between shots whose pace rounds to 0 or
    // no longer moves the recoil frame or the cycle held the gun in its shot for good: it never
    // fired, reloaded or threw again. Such a shot cycle takes one tick.
    shotCycle("RecoilTimeWhosePaceRoundsAwayEndsTheShotInOneTick", "Recoil Time: 1e30\n"),
    shotCycle("RecoilTimeBeyondTheFloatRangeEndsTheShotInOneTick", "Recoil Time: 1e39\n"),
    shotCycle("TimeBetweenShotsWhosePaceRoundsAwayEndsTheCycleInOneTick",
              "Recoil End Frame: 10\nAutoShoot Time: 1e30\n"),
    shotCycle("TimeBetweenShotsBeyondTheFloatRangeEndsTheCycleInOneTick",
              "Recoil End Frame: 10\nAutoShoot Time: 1e39\n"),
    {.name = "CoverDuringAReloadCompletesIt",
     .guns = {{"gun", "Clip Size: 30\nReload Time: 2\n"}},
     .steps = {press(1, kRight), cover(6)},
     .expects = {at(5, L::State, kWeaponReload), at(6, L::State, kWeaponReady), at(6, L::Clip, 30),
                 at(6, L::Reserve, 73), at(6, L::Lowered, 1.0)},
     .reserve = 100,
     .clip = 3},
    // The fuse of 3 s runs from the 7th tick; at its end the grenade goes off at the throw
    // model's emitter, held at the cook frame: (0, 1, 0.5) before the level camera (identity).
    {.name = "CookingPastTheFuseExplodesInTheHandAndKillsThePlayer",
     .guns = {{"gun", kCooking}},
     .steps = {press(1, kG)},
     .expects = {at(306, L::State, kWeaponThrowWindUp), at(306, L::Cook, 10), at(306, L::Dead, 0),
                 at(307, L::State, kWeaponReady), at(307, L::Launches, 0), at(307, L::Cook, -1), at(307, L::Dead, 1),
                 at(307, L::BlastX, 0.0), at(307, L::BlastY, 1.0), at(307, L::BlastZ, 0.5)}},
    // A tap lets go at the throw frame with no fuse of its own; a cooked grenade keeps what is
    // left of its fuse (the release tick included), at least 300 ms.
    grenadeRelease("UncookedReleaseKeepsTheDetonationTime", 1, -1),
    grenadeRelease("CookedReleaseKeepsItsRemainingFuse", 100, 3000 - 940),
    grenadeRelease("CookedReleaseAlmostOutGetsTheMinimum", 297, 300),
    {.name = "ShotgunFullReloadLoadsShellByShellAndCloses",
     .guns = {{"gun", kShotgun}},
     .steps = {press(1, kRight), release(2, kRight)},
     .expects = {at(1, L::State, kWeaponShotgunOpen), at(6, L::State, kWeaponReload), at(45, L::Clip, 5),
                 at(46, L::Clip, 6), at(46, L::State, kWeaponShotgunClose), at(51, L::State, kWeaponReady),
                 at(51, L::Reserve, 200)},
     .clip = 2},
    // Without its model the shells go in at the reload time's pace: 10 frames in 0.1 s, a frame
    // a tick, as the model's 100 fps gives.
    {.name = "ShotgunWithoutItsModelReloadsAtTheReloadTimesPace",
     .guns = {{"gun", withoutWeaponModel(kShotgun) + "Reload Time: 0.1\n"}},
     .steps = {press(1, kRight), release(2, kRight)},
     .expects = {at(1, L::State, kWeaponShotgunOpen), at(6, L::State, kWeaponReload), at(46, L::Clip, 6),
                 at(46, L::State, kWeaponShotgunClose), at(51, L::State, kWeaponReady), at(52, L::Shots, 0)},
     .clip = 2},
    {.name = "ShotgunReloadInterruptedFinishesTheShellInProgress",
     .guns = {{"gun", kShotgun}},
     .steps = {press(1, kRight), release(2, kRight), press(10, kLeft), release(11, kLeft)},
     .expects = {at(9, L::State, kWeaponReload), at(10, L::StopReload, 1), at(10, L::Firing, 0), at(20, L::Clip, 3),
                 at(20, L::State, kWeaponShotgunClose), at(26, L::State, kWeaponReady), at(26, L::Shots, 0)},
     .clip = 2},
    // A pick-up refills a clip on top of the rounds it holds, so a shotgun's clip can be over
    // its size. Its shells went in until the clip equalled the size, which a clip past it never
    // does: the gun loaded shells for good until its trigger was pulled. A clip at or over its
    // size does not open the gun, and a shell pass under way closes when the clip reaches it.
    {.name = "ShotgunOverfilledByAPickUpDoesNotReload",
     .guns = {{"_pistol", kPistol}, {"gun", kShotgun}},
     .steps = {switchTo(1, "_pistol", 0.0f), ammo(5), press(120, kRight), release(121, kRight)},
     .expects = {holding(5, "_pistol"), holding(110, "gun"), at(110, L::Clip, 9), at(120, L::State, kWeaponReady),
                 at(200, L::State, kWeaponReady), at(200, L::Clip, 9), at(200, L::Reserve, 194)},
     .clip = 3},
    {.name = "ShotgunRefilledWhileSwitchedAwayMidReloadClosesOnItsReturn",
     .guns = {{"_pistol", kPistol}, {"gun", kShotgun}},
     .steps = {press(1, kRight), release(2, kRight), switchTo(10, "_pistol", 0.05f), ammo(30)},
     .expects = {holding(20, "_pistol"), of("gun", at(20, L::State, kWeaponReload)), of("gun", at(30, L::Clip, 8)),
                 holding(140, "gun"), at(200, L::State, kWeaponReady), at(200, L::Clip, 9)},
     .clip = 2},
    {.name = "ShotgunFiresSixRays",
     .guns = {{"gun", kShotgun}},
     .steps = {press(1, kLeft)},
     .expects = {at(1, L::Shots, 1), at(1, L::SixRays, 1), at(1, L::Clip, 5)}},
    // One grenade a throw, taken when it leaves the hand; without a throw model it leaves at once.
    {.name = "ShotgunTakesOneGrenadePerThrow",
     .guns = {{"gun", kShotgun}},
     .steps = {press(1, kG), release(2, kG)},
     .expects = {at(1, L::Grenades, 0), at(61, L::Launches, 1), at(61, L::Grenades, 1), at(61, L::Thrown, 1)}},
    {.name = "ShotgunWithoutAThrowModelThrowsAtOnce",
     .guns = {{"gun", withoutThrowModel(kShotgun)}},
     .steps = {press(1, kG)},
     .expects = {at(1, L::Launches, 1), at(1, L::Grenades, 1), at(80, L::Launches, 1)}},
    {.name = "AlternativeButtonFiresWithTheFlag",
     .guns = {{"gun", "AutoShoot Time: 1\nALTERNATIVE_FIRE\n"}},
     .steps = {press(1, kAlt)},
     .expects = {at(1, L::Shots, 1)}},
    {.name = "AlternativeButtonDoesNothingWithoutTheFlag",
     .guns = {{"gun", "AutoShoot Time: 1\n"}},
     .steps = {press(1, kAlt), press(10, kLeft)},
     .expects = {at(9, L::Shots, 0), at(10, L::Shots, 1)}},
    // A throw model that never loads (its file is missing) has no frames to reach the throw
    // frame: the first throw held the weapon lowered for good, unable to fire, throw again or
    // be switched away. Such a throw leaves at once, as one without a throw model does.
    {.name = "ThrowModelThatNeverLoadsThrowsAtOnce",
     .guns = {{"gun", "Weapon object: gun.3DN\nThrow object: missing.3DN\nProjectile Name: grenade\n"
                      "Projectiles Num: 3\nProjectile Cook Frame: 5\nProjectile Throw Frame: 12\n"},
              {"rifle", kRifle}},
     .steps = {press(1, kG), release(2, kG), switchTo(100, "rifle", 0.05f), press(120, kLeft)},
     .expects = {at(1, L::Launches, 1), at(1, L::Fuse, -1), at(1, L::Projectiles, 2), at(50, L::State, kWeaponReady),
                 holding(120, "rifle"), at(120, L::Shots, 1)}},
    // The same for the weapon model: a recoil played at the model's rate, or the tank cannon's
    // recoil, never ended without its frames, and the gun (or the cannon) fired once for the
    // whole level. Without a model to play, the recoil ends at once.
    {.name = "WeaponModelThatNeverLoadsKeepsFiring",
     .guns = {{"gun", "Weapon object: missing.3DN\nRecoil Start Frame: 0\nRecoil End Frame: 10\n"
                      "AutoShoot Time: 0.05\n"}},
     .steps = {press(1, kLeft)},
     .expects = {at(1, L::Shots, 1), at(2, L::State, kWeaponReady), at(100, L::Shots, 20)}},
    {.name = "ShotgunModelThatNeverLoadsFiresAgain",
     .guns = {{"gun", "Weapon object: missing.3DN\n" + withoutWeaponModel(kShotgun)}},
     .steps = {press(1, kLeft), release(2, kLeft), press(100, kLeft)},
     .expects = {at(1, L::Shots, 1), at(100, L::Shots, 2)}},
    {.name = "TankModelThatNeverLoadsFiresItsCannonAgain",
     .guns = {{"gun", "Weapon object: missing.3DN\n" + withoutWeaponModel(kTank)}},
     .steps = {press(1, kG), release(2, kG), press(62, kG), release(63, kG)},
     .expects = {at(1, L::Launches, 1), at(2, L::CannonRecoil, 0), at(62, L::Launches, 2)}},
    // Held down, it fires once and shows the blocked trigger until let go; each new press fires
    // again. The right button reloads 15 frames at 0.15 a tick.
    {.name = "SemiAutomaticNeedsTheTriggerReleasedBetweenShots",
     .guns = {{"gun", kPistol}},
     .steps = {press(1, kLeft), release(101, kLeft), press(102, kLeft), release(132, kLeft), press(133, kLeft),
               release(163, kLeft), press(164, kLeft), release(194, kLeft), press(195, kRight), release(196, kRight)},
     .expects = {at(1, L::Firing, 0), at(50, L::Firing, 1), at(100, L::Shots, 1), at(102, L::Firing, 0),
                 at(102, L::Shots, 2), at(133, L::Shots, 3), at(193, L::Shots, 4),
                 at(193, L::Clip, 8), at(195, L::State, kWeaponReload), at(296, L::Clip, 12)}},
    {.name = "TankGunFiresOnTheTriggerWithoutChangingState",
     .guns = {{"gun", kTank}},
     .steps = {press(1, kTrigger)},
     .expects = {at(25, L::Shots, 3, 1), at(25, L::State, kWeaponReady, 1), at(25, L::Flashes, 0, 1),
                 at(25, L::Heat, 0.3, 1), at(25, L::Launches, 0, 1)},
     .hands = {{1, "gun"}},
     .players = {1}},
    // Each shell comes back 4 s after the last one left.
    {.name = "TankCannonFiresOnTheThrowButtonAndRecovers",
     .guns = {{"gun", kTank}},
     .steps = {press(1, kLeftTrigger), release(2, kLeftTrigger), press(62, kLeftTrigger), release(63, kLeftTrigger)},
     .expects = {at(1, L::Launches, 1, 1), at(1, L::CannonRecoil, 1, 1), at(1, L::Projectiles, 4, 1),
                 at(1, L::Recovery, 4000, 1), at(1, L::Rumbles, 1), at(1, L::Shots, 0, 1),
                 at(61, L::CannonRecoil, 0, 1), at(62, L::Launches, 2, 1), at(62, L::Rumbles, 2),
                 at(462, L::Projectiles, 4, 1), at(862, L::Projectiles, 5, 1), at(862, L::Recovery, -1, 1)},
     .hands = {{1, "gun"}},
     .players = {1}},
    {.name = "LauncherRumblesThePadThatFires",
     .guns = {{"gun", "PROJECTILES_FIRE\nPROJECTILES_FIRE_RUMBLE\nProjectile Name: grenade\nProjectiles Num: 4\n"
                      "Clip Size: 4\n"}},
     .steps = {press(1, kTrigger)},
     .expects = {at(1, L::Launches, 1, 1), at(1, L::Rumbles, 1)},
     .hands = {{1, "gun"}},
     .players = {1}},
    {.name = "ThrowWithoutAThrowModelLeavesAtOnceOnAFreshPress",
     .guns = {{"gun", "Projectile Name: grenade\nProjectiles Num: 3\n"}},
     .steps = {press(1, kG), release(81, kG), press(82, kG), release(83, kG)},
     .expects = {at(1, L::Launches, 1), at(1, L::Fuse, -1), at(1, L::Projectiles, 2), at(80, L::Launches, 1),
                 at(82, L::Launches, 2), at(83, L::Projectiles, 1)}},
    // Player 0 has the type-3 upgrade at level 3, player 1 none: "std" is "_std3" for the one
    // and "_std1" for the other, and nothing else of those names is theirs.
    {.name = "StandardLevelThreeRegistersTheThirdRifleOnly",
     .guns = {{"_std1", "Damage: 1\n"},
              {"_std2", "Damage: 2\n"},
              {"_std3", "Damage: 3\n"},
              {"_std4", "Damage: 4\n"},
              {"_std3", "Damage: 3\n"},
              {"std5", "Damage: 5\n"}},
     .steps = {press(1, kLeft), press(1, kTrigger)},
     .expects = {at(1, L::ShotDamage, 3, 0), at(1, L::ShotDamage, 1, 1), at(1, L::Registered, 1, 0),
                 at(1, L::Registered, 1, 1), at(1, L::Definitions, 5)},
     .hands = {{0, "std"}, {1, "std"}},
     .players = {0, 1},
     .standardLevel = 3},
    // The throw goes on (the throw button suppressed) and the rifle comes up only after it.
    {.name = "SwitchWaitsForAThrowToEnd",
     .guns = {{"rifle", kRifle},
              {"bazooka", "Weapon object: gun.3DN\nThrow object: throw.3DN\nProjectile Name: grenade\n"
                          "Projectiles Num: STD\nProjectile Throw Frame: 12\n"}},
     .steps = {press(1, kG), switchTo(2, "rifle", 0.05f), release(12, kG)},
     .expects = {at(1, L::State, kWeaponThrowWindUp), holding(11, "bazooka"), at(11, L::State, kWeaponThrowWindUp),
                 at(11, L::Pending, 1), holding(71, "rifle"), at(71, L::Launches, 1)},
     .hands = {{0, "bazooka"}}},
    // The last shot's cycle ends on the 6th tick; then the rifle goes down over 0.3 s and the
    // pistol comes up. The pick-up refills the rifle's clip from the new reserve at once, and
    // the switch back takes 0.5 s.
    {.name = "EmptyWeaponGivesThePistolAndAmmunitionBringsItBack",
     .guns = {{"_pistol", kPistol}, {"rifle", kRifle}},
     .steps = {press(1, kLeft), release(11, kLeft), ammo(71)},
     .expects = {at(1, L::Shots, 1), holding(34, "rifle"), at(34, L::Pending, 1), holding(40, "_pistol"),
                 at(70, L::Lowered, 0.0), of("rifle", at(71, L::Clip, 30)), at(71, L::Reserve, 170),
                 holding(117, "_pistol"), holding(123, "rifle"), at(123, L::Clip, 30)},
     .hands = {{0, "rifle"}},
     .reserve = 0,
     .clip = 1},
    // A pick-up refills the clip on top of the rounds it holds; a clip size near the int range
    // wrapped the clip to a large negative count that could not fire. The clip takes what it
    // can still count and the reserve keeps the rest.
    {.name = "PickUpRefillStopsAtTheIntRange",
     .guns = {{"_pistol", kPistol}, {"gun", "Clip Size: 2147483547\n"}},
     .steps = {switchTo(1, "_pistol", 0.0f), ammo(5)},
     .expects = {holding(5, "_pistol"), of("gun", at(5, L::Clip, 2147483647)), at(5, L::Reserve, 100)},
     .clip = 2147483547},
    // A restart of the level reset the weapons' clips and states but left a grenade cooking in
    // the hand (the player died holding it) to go off a moment into the new run and kill him,
    // and a weapon's own projectiles spent in the lost run stayed spent. The restart finds the
    // hands empty and the weapon's projectiles as the level's first start did.
    {.name = "RestartDropsTheGrenadeCookingInTheHand",
     .guns = {{"gun", kCooking}},
     .steps = {press(1, kG), release(50, kG), restart(50)},
     .expects = {at(49, L::State, kWeaponThrowWindUp), at(49, L::Cook, 2580), at(50, L::State, kWeaponReady),
                 at(400, L::Cook, -1), at(400, L::Dead, 0), at(400, L::Launches, 0)}},
    {.name = "RestartGivesTheWeaponItsOwnProjectilesBack",
     .guns = {{"gun", "Projectile Name: grenade\nProjectiles Num: 2\nProjectile Recovery Time: 30\n"}},
     .steps = {press(1, kG), release(2, kG), press(60, kG), release(61, kG), restart(70), press(200, kG),
               release(201, kG)},
     .expects = {at(60, L::Launches, 2), at(69, L::Projectiles, 0), at(70, L::Projectiles, 2),
                 at(70, L::Recovery, -1), at(200, L::Launches, 3), at(200, L::Projectiles, 1)}},
    {.name = "OnePlayerSeesHisWeapon",
     .guns = {{"rifle", kRifle}},
     .steps = {press(1, kLeft)},
     .expects = {at(1, L::Shots, 1), at(1, L::BodyDraws, 1), at(1, L::LightDraws, 1), at(1, L::HiddenBodyDraws, 0)},
     .hands = {{0, "rifle"}}},
    {.name = "TwoPlayersDrawNoWeaponModel",
     .guns = {{"rifle", kRifle}},
     .steps = {press(1, kLeft), press(1, kTrigger)},
     .expects = {at(1, L::Shots, 1, 0), at(1, L::Shots, 1, 1), at(1, L::BodyDraws, 0), at(1, L::LightDraws, 2)},
     .hands = {{0, "rifle"}, {1, "rifle"}},
     .players = {0, 1}},
    // Without a weapon the fire and throw buttons themselves answer, not the reload button.
    {.name = "IsFiringWithoutAWeaponAnswersTheButtons",
     .guns = {{"rifle", kRifle}},
     .steps = {press(2, kLeft), release(3, kLeft), press(4, kG), release(5, kG), press(6, kMiddle),
               release(7, kMiddle), press(8, kTrigger), press(9, kRight)},
     .expects = {at(1, L::Firing, 0), at(2, L::Firing, 1), at(3, L::Firing, 0), at(4, L::Firing, 1),
                 at(5, L::Firing, 0), at(6, L::Firing, 1), at(7, L::Firing, 0), at(8, L::Firing, 0, 0),
                 at(8, L::Firing, 1, 1), at(9, L::Firing, 0, 0)},
     .hands = {},
     .players = {0, 1}},
};

void PrintTo(const WeaponScript& script, std::ostream* out) { *out << script.name; }

class Scripted : public WeaponFixture, public ::testing::WithParamInterface<WeaponScript> {
protected:
    void SetUp() override {
        WeaponFixture::SetUp();
        weapons_.host = &host;
        weapons_.weaponLight = true;
        // Running, so that the blast in the hand hurts.
        level().state = Level::RunState::Rail;
        host.projectiles[0].particleType = "boom";
    }
    void TearDown() override {
        weapons_.clear();
        WeaponFixture::TearDown();
    }

    void start(const WeaponScript& script) {
        activatePlayers(std::initializer_list<int>{});
        for (int p : script.players) {
            info(p).active = 1;
            info(p).damage = 0;
        }
        if (std::find(script.players.begin(), script.players.end(), 1) != script.players.end()) {
            plugPad();
            pollButtons();
        }
        if (script.standardLevel > 0) info(0).profile.upgrades[0] = {3, script.standardLevel};
        std::map<std::string, std::string> files;
        for (const Gun& gun : script.guns) files["assets/guns/" + std::string(gun.name) + ".gun"] = gun.text;
        const auto archive = CombatTest::makeArchive(files);
        for (const Gun& gun : script.guns) weapons_.addWeapon(gun.name, assets, *archive, &level());
        hands_ = script.hands;
        for (const Hand& hand : script.hands) {
            weapons_.changeWeapon(hand.weapon, hand.player, 0.0f, false);
            WeaponInstance* weapon = weapons_.currentWeapon(hand.player);
            ASSERT_NE(weapon, nullptr) << hand.weapon;
            PlayerInfo& player = info(hand.player);
            if (script.reserve >= 0) player.reserveAmmoUsed = player.profile.ammoCapacity() - script.reserve;
            if (script.clip >= 0) weapon->clip = script.clip;
        }
    }

    void apply(const Step& step) {
        switch (step.act) {
        case Act::Press: press(step.input); break;
        case Act::Release: release(step.input); break;
        case Act::Switch: weapons_.changeWeapon(step.weapon, 0, step.seconds, false); break;
        case Act::Cover: weapons_.coverAll(true, 0.0f); break;
        case Act::Ammo:
            info(0).reserveAmmoUsed = 0;
            weapons_.leavePistol(0);
            break;
        case Act::Restart:
            for (const Hand& hand : hands_) {
                PlayerInfo& player = info(hand.player);
                player.damage = 0;
                player.grenadesUsed = player.reserveAmmoUsed = 0;
                player.weaponHeat = 0.0f;
                player.overheated = 0;
            }
            weapons_.resetAll();
            for (const Hand& hand : hands_) weapons_.changeWeapon(hand.weapon, hand.player, 0.0f, false);
            break;
        }
    }

    // Instances of the gun model's parts in one drawn frame.
    int drawn(const char* part, bool hideAvatar = false) {
        using Tolm::SimpleScene_Internal::SimpleFrame;
        SimpleFrame::begin(nullptr, nullptr);
        weapons_.draw(hideAvatar);
        int count = 0;
        for (int i = 0; i < SimpleFrame::instanceCount(); ++i) count += SimpleFrame::instance(i).object->name == part;
        SimpleFrame::end();
        return count;
    }

    double look(const Expect& e) {
        constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
        const int p = e.player;
        const PlayerInfo& player = info(p);
        const PlayerWeaponSlot& slot = weapons_.slots[p];
        WeaponInstance* w = e.weapon != nullptr ? slot.find(e.weapon) : slot.current;
        const auto shots = [&] {
            std::vector<RecordingHost::Shot> mine;
            for (const auto& s : host.shots)
                if (s.player == p) mine.push_back(s);
            return mine;
        };
        const auto launches = [&] {
            std::vector<RecordingHost::Launch> mine;
            for (const auto& l : host.launches)
                if (l.player == p) mine.push_back(l);
            return mine;
        };
        const auto blast = [&](int axis) -> double {
            if (level().timedEffects.size() != 1) return kNone;
            const ParticleEmitterInstance* effect = level().findEmitterInstance(level().timedEffects[0].id);
            if (effect == nullptr) return kNone;
            const Tolm::Vec3 at = effect->transform.translation();
            return axis == 0 ? at.x : axis == 1 ? at.y : at.z;
        };
        switch (e.look) {
        case L::Shots: return static_cast<double>(shots().size());
        case L::ShotDamage: return shots().empty() ? kNone : shots().back().damage;
        case L::SixRays: return shots().empty() ? kNone : shots().back().sixRays;
        case L::Launches: return static_cast<double>(launches().size());
        case L::Fuse: return launches().empty() ? kNone : launches().back().fuseMs;
        case L::Heat: return player.weaponHeat;
        case L::Overheated: return player.overheated;
        case L::Firing: return weapons_.isFiring(p);
        case L::Reserve: return player.profile.ammoCapacity() - player.reserveAmmoUsed;
        case L::Grenades: return player.grenadesUsed;
        case L::Thrown: return player.mission.grenadesThrown;
        case L::Dead: return player.damage >= player.profile.maxHealth();
        case L::BlastX: return blast(0);
        case L::BlastY: return blast(1);
        case L::BlastZ: return blast(2);
        case L::Rumbles:
            return static_cast<double>(std::count_if(pads_.at(0).rumbles.begin(), pads_.at(0).rumbles.end(),
                                                     [](const auto& r) { return r.first != 0 || r.second != 0; }));
        case L::Pending: return slot.pending != nullptr;
        case L::Registered: return static_cast<double>(slot.weapons.size());
        case L::Definitions: return static_cast<double>(weaponDefs().size());
        case L::BodyDraws: return drawn("part0");
        case L::HiddenBodyDraws: return drawn("part0", true);
        case L::LightDraws: return drawn("part12");
        default: break;
        }
        if (w == nullptr) return kNone;
        switch (e.look) {
        case L::Clip: return w->ammoInClip();
        case L::State: return w->state;
        case L::Projectiles: return w->projectilesLeft;
        case L::Recovery: return w->recoveryTimer;
        case L::Cook: return w->cookTimer;
        case L::Lowered: return w->lowered;
        case L::Flashes: return static_cast<double>(w->muzzleFlashes.size());
        case L::StopReload: {
            const auto* shotgun = dynamic_cast<const ShotgunInstance*>(w);
            return shotgun != nullptr ? shotgun->stopReload : kNone;
        }
        case L::CannonRecoil: {
            const auto* tank = dynamic_cast<const TankInstance*>(w);
            return tank != nullptr ? tank->cannonRecoil : kNone;
        }
        default: return kNone;
        }
    }

    void check(const Expect& e) {
        if (e.look == L::Holding) {
            EXPECT_EQ(weapons_.slots[e.player].currentName(), e.weapon) << "in hand after tick " << e.tick;
            return;
        }
        EXPECT_NEAR(look(e), e.value, 1e-4) << kLookNames[static_cast<int>(e.look)] << " of player " << e.player
                                            << (e.weapon != nullptr ? std::string("'s ") + e.weapon : std::string())
                                            << " after tick " << e.tick;
    }

    PlayerWeapons weapons_;
    std::vector<Hand> hands_;
};

TEST_P(Scripted, PlaysOut) {
    const WeaponScript& script = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(script));
    int last = 0;
    for (const Step& s : script.steps) last = std::max(last, s.tick);
    for (const Expect& e : script.expects) last = std::max(last, e.tick);
    for (int t = 1; t <= last; ++t) {
        for (const Step& s : script.steps)
            if (s.tick == t) apply(s);
        pollButtons();
        weapons_.update(camera, 60.0f, 0.0f);
        for (const Expect& e : script.expects)
            if (e.tick == t) check(e);
    }
}

INSTANTIATE_TEST_SUITE_P(Weapons, Scripted, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace WeaponTest
