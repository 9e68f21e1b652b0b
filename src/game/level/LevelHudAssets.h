#pragma once
// The HUD's pictures and places, as the level load takes them from the "HELPER_" layers of the
// HUD layout. Each helper keeps the image of its layer and, where the HUD places something by
// it, the helper's screen rectangle; helpers whose rectangle the HUD never reads keep a zero
// rectangle. Images belong to the level's requests (nothing here owns or frees them) and stay
// null until the load asks for them; a failed image stays empty.
//
// Main thread only.
#include <array>
#include <string>
#include <vector>

#include "engine/math/Screen.h"

namespace Tolm {
class Image;
}

namespace Level {

struct HudHelper {
    Tolm::Image* image = nullptr;
    Tolm::Rect rect;
};

struct LevelHudAssets {
    // Damage level gauge and its background.
    HudHelper damageLevelBg, damageLevel;
    // Slow-motion side bars.
    HudHelper msLeft, msRight;
    // The stage countdown warning: background and eight steps (rectangles kept).
    HudHelper countWarningBg;
    std::array<HudHelper, 8> countWarning;
    // Weapon heat per player.
    std::array<HudHelper, 4> heatBar;
    // Reload progress per targeter id 1..5 (index 0 is id 1), bar and its background.
    std::array<HudHelper, 5> reloadProgress;
    std::array<HudHelper, 5> reloadProgressBkg;
    HudHelper countdownTimerBkg;
    HudHelper hpBar, hpBarFill;
    HudHelper life;
    // Life pips 1..7: green, red and the shared cross ("HELPER_c1P1" every time).
    std::array<HudHelper, 7> lifeGreen;
    std::array<HudHelper, 7> lifeRed;
    std::array<HudHelper, 7> lifeCross;
    // Weapon icons 1..14.
    std::array<HudHelper, 14> gun;
    // Targeters 1..5 and their "x" variants (rectangles kept), and the disabled mark.
    std::array<HudHelper, 5> targeter;
    std::array<HudHelper, 5> targeterX;
    HudHelper disabled;
    // The pointer marker; its image is also the level's markerImage.
    HudHelper marker;
    // Hit confirmation 0..2 and hit marks 1..6 (rectangles kept).
    std::array<HudHelper, 3> hit;
    std::array<HudHelper, 6> hitMark;
    // Proximity warnings by the three sides' bits: index 0 is "000", 7 is "111".
    std::array<HudHelper, 8> warning;
    // Muzzle flashes 1..8 (rectangles kept).
    std::array<HudHelper, 8> muzzle;
};

// One helper the load asks for: its layout name, where it goes, and whether its rectangle is kept.
struct HudHelperSlot {
    std::string name;
    HudHelper* helper = nullptr;
    bool rect = false;
};

// The load's groups of helpers, in loading order; the steps of the load between them need
// some helpers in place before others.
enum class HudHelperGroup { Gauges, CountdownTimer, HpBar, LifePips, Guns, Targeters, Hits, Warnings, Muzzles };

// The slots of a group, in loading order, pointing into assets.
std::vector<HudHelperSlot> hudHelperSlots(HudHelperGroup group, LevelHudAssets& assets);
// Every name of the table, in loading order, each once.
std::vector<std::string> hudHelperNames();

}  // namespace Level
