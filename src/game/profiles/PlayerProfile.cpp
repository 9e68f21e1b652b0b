#include "game/profiles/PlayerProfile.h"

#include <algorithm>

#include "game/profiles/AchievementTable.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/Localisation.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

namespace {

// The game state resets its players once before the language is loaded; the name they get then
// reads "NULL", as every text does, and is read again when a player signs in.
const Tolm::WString& guestName() {
    if (Tolm::localisation.language().empty())
        return Tolm::localisation.text(u"Gosc", Tolm::Probe::GuestNameBeforeTexts);
    return Tolm::localisation.text(u"Gosc");
}

}  // namespace

PlayerProfile::PlayerProfile() { reset(true); }

void PlayerProfile::reset(bool blankName) {
    profileLoaded = 1;
    armoryScreenFlags[0] = armoryScreenFlags[1] = 1;
    onlineName.clear();
    slot = -1;
    controlSchema = 0;
    name = blankName ? Tolm::WString() : guestName();
    upgrades.fill(Upgrade{});
    upgrades[0] = {1, 1};
    upgrades[1] = {3, 1};
    for (int i = 0; i < kHiddenObjects; ++i) hiddenObjects[i] = {kHiddenObjectLevels[i], 0};
    armoryPoints = 0;
    options.setDefaults();
    achievements.assign(static_cast<size_t>(achievementCount()), false);
    std::fill(missions.begin(), missions.end(), MissionRecord{});
    if (MissionRecord* first = missionRecord(kFirstMission)) first->unlocked = 1;
}

void PlayerProfile::assignSlot(int newSlot) {
    armoryScreenFlags[0] = armoryScreenFlags[1] = 1;
    slot = newSlot;
    achievements.clear();
    if (newSlot < 0) return;
    if (newSlot < ProfileList::kSlots && profileSlots().slots[newSlot].used) name = profileSlots().slots[newSlot].name;
    profileLoaded = 0;
    achievementsLoaded = 0;
    if (!queueProfileLoad(newSlot)) loadRetry = 1;
    queueAchievementLoad(newSlot);
}

// One assignment per matching pair: GCC 12 vectorises a chain of separate "if (level == n)"
// assignments wrongly at -O2 (the first match wins instead of the last).
int PlayerProfile::secondaryCapacity() const {
    int capacity = 1;
    for (const Upgrade& u : upgrades)
        if (u.type == 2 && u.level >= 1 && u.level <= 3) capacity = 2 * u.level + 1;
    return capacity;
}

int PlayerProfile::maxHealth() const {
    int health = 20;
    for (const Upgrade& u : upgrades)
        if (u.type == 4 && (u.level == 2 || u.level == 3)) health = u.level == 2 ? 23 : 26;
    return health;
}

int PlayerProfile::ammoCapacity() const {
    int capacity = Tolm::tuningInt(Tolm::kTuningAmmoCapacity);
    for (const Upgrade& u : upgrades) {
        if (u.type != 1 || u.level < 2 || u.level > 4) continue;
        capacity = std::max(capacity, Tolm::tuningInt(Tolm::kTuningAmmoCapacity - 1 + u.level));
    }
    return capacity;
}

MissionRecord* PlayerProfile::missionRecord(int level) {
    return level >= 0 && level < static_cast<int>(missions.size()) ? &missions[static_cast<size_t>(level)] : nullptr;
}
