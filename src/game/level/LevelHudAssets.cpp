/*
 * Pairs the HUD's layer names with the fields of a LevelHudAssets that receive them, one load
 * group at a time. The result is a list of slots, each a name, a pointer into the caller's assets
 * and the flag that keeps the rectangle. The level's load walks those slots and writes image and
 * rectangle through the pointers. The name listing runs the same table over a throwaway object, so
 * both views stay in step.
 */
#include "game/level/LevelHudAssets.h"

namespace Level {

namespace {

std::string numbered(const char* prefix, int n, const char* suffix = "") {
    return prefix + std::to_string(n) + suffix;
}

}  // namespace

// The slots hold raw pointers into a, so a must outlive them and stay where it is. Layer numbers
// mostly start at 1 while the arrays start at 0, hence the n - 1 beside each numbered name.
std::vector<HudHelperSlot> hudHelperSlots(HudHelperGroup group, LevelHudAssets& a) {
    std::vector<HudHelperSlot> slots;
    auto add = [&slots](std::string name, HudHelper& helper, bool rect) {
        slots.push_back({std::move(name), &helper, rect});
    };
    switch (group) {
    case HudHelperGroup::Gauges:
        add("HELPER_DamageLevelBG", a.damageLevelBg, false);
        add("HELPER_DamageLevel", a.damageLevel, false);
        add("HELPER_MSLeft", a.msLeft, false);
        add("HELPER_MSRight", a.msRight, false);
        add("HELPER_CountWarningBG", a.countWarningBg, true);
        for (int n = 1; n <= 8; ++n) add(numbered("HELPER_CountWarning", n), a.countWarning[n - 1], true);
        for (int n = 1; n <= 4; ++n) add(numbered("HELPER_HeatBarP", n), a.heatBar[n - 1], false);
        for (int n = 1; n <= 5; ++n) {
            add(numbered("HELPER_TrgReloadProgress", n), a.reloadProgress[n - 1], false);
            add(numbered("HELPER_TrgReloadProgressBkg", n), a.reloadProgressBkg[n - 1], false);
        }
        break;
    case HudHelperGroup::CountdownTimer:
        add("HELPER_CountdownTimerBkg", a.countdownTimerBkg, false);
        break;
    case HudHelperGroup::HpBar:
        add("HELPER_HpBar", a.hpBar, false);
        add("HELPER_HpBarFill", a.hpBarFill, false);
        break;
    case HudHelperGroup::LifePips:
        add("HELPER_life", a.life, false);
        for (int n = 1; n <= 7; ++n) {
            add(numbered("HELPER_g", n, "P1"), a.lifeGreen[n - 1], false);
            add(numbered("HELPER_r", n, "P1"), a.lifeRed[n - 1], false);
            // The name is the same on all seven turns, so one layer fills seven fields and any
            // list of names has to drop the repeats.
            add("HELPER_c1P1", a.lifeCross[n - 1], false);
        }
        break;
    case HudHelperGroup::Guns:
        for (int n = 1; n <= 14; ++n) add(numbered("HELPER_Gun", n), a.gun[n - 1], false);
        break;
    case HudHelperGroup::Targeters:
        for (int n = 1; n <= 5; ++n) {
            add(numbered("HELPER_Trg", n), a.targeter[n - 1], true);
            add(numbered("HELPER_Trg", n, "x"), a.targeterX[n - 1], true);
        }
        add("HELPER_disabled", a.disabled, true);
        break;
    case HudHelperGroup::Hits:
        add("HELPER_marker", a.marker, false);
        for (int n = 0; n <= 2; ++n) add(numbered("HELPER_hit", n), a.hit[n], true);
        for (int n = 1; n <= 6; ++n) add(numbered("HELPER_hitMark", n), a.hitMark[n - 1], true);
        break;
    case HudHelperGroup::Warnings:
        for (int bits = 0; bits < 8; ++bits) {
            // The highest bit comes first: bits = 6 gives "110", so warning[6] takes
            // HELPER_warning110.
            const std::string name = {char('0' + ((bits >> 2) & 1)), char('0' + ((bits >> 1) & 1)), char('0' + (bits & 1))};
            add("HELPER_warning" + name, a.warning[bits], true);
        }
        break;
    case HudHelperGroup::Muzzles:
        for (int n = 1; n <= 8; ++n) add(numbered("HELPER_Muzzl", n), a.muzzle[n - 1], true);
        break;
    }
    return slots;
}

std::vector<std::string> hudHelperNames() {
    LevelHudAssets scratch;
    std::vector<std::string> names;
    // The groups are written out by hand, so a group added to the enum must be added here too or
    // its names are left out.
    for (HudHelperGroup group :
         {HudHelperGroup::Gauges, HudHelperGroup::CountdownTimer, HudHelperGroup::HpBar, HudHelperGroup::LifePips,
          HudHelperGroup::Guns, HudHelperGroup::Targeters, HudHelperGroup::Hits, HudHelperGroup::Warnings,
          HudHelperGroup::Muzzles})
        for (const HudHelperSlot& slot : hudHelperSlots(group, scratch)) {
            bool seen = false;
            // A repeated name keeps its first position; HELPER_c1P1 comes up seven times and is
            // listed once.
            for (const std::string& n : names) seen = seen || n == slot.name;
            if (!seen) names.push_back(slot.name);
        }
    return names;
}

}  // namespace Level
