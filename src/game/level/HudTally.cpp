/*
 * Maps a HudItem to its report name by using the enum value as a table index.
 */
#include "game/level/HudTally.h"

namespace Level {

const char* hudItemName(HudItem item) {
    static const char* const names[] = {
        "muzzle-flash",     "reload-bar",       "challenge-countdown", "challenge-won",   "challenge-lost",
        "off-screen-marker", "grenade-icons-0", "grenade-icons-1",     "grenade-icons-2", "subtitle",
        "film-text-hud-hidden", "on-camera-asset", "shot-trail",       "recoil-particle"};
    // Only the count is checked: the names must also follow the enum's order, or items report
    // under each other's names.
    static_assert(sizeof names / sizeof names[0] == static_cast<size_t>(HudItem::Count));
    const auto i = static_cast<size_t>(item);
    return i < static_cast<size_t>(HudItem::Count) ? names[i] : nullptr;
}

}  // namespace Level
