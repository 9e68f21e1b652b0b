/*
 * Keeps the slot list and a record of saves in memory. saveProfile() notes the slot, and the
 * overlay takes it out again through consumeSavedSlot() to start its save notice.
 */
#include "game/state/ProfileServices.h"

#include <algorithm>

namespace {

ProfileList slotList;
std::vector<int> savedSlots;

}  // namespace

ProfileList& profileSlots() { return slotList; }

bool queueProfileLoad(int) { return true; }
void queueAchievementLoad(int) {}

void saveProfile(int slot, const std::vector<Tolm::WString>&) { savedSlots.push_back(slot); }

bool consumeSavedSlot(int slot) {
    const auto found = std::find(savedSlots.begin(), savedSlots.end(), slot);
    if (found == savedSlots.end()) return false;
    // Removes one entry only; a slot saved twice answers true twice.
    savedSlots.erase(found);
    return true;
}

void clearSavedSlots() { savedSlots.clear(); }
