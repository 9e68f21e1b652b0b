#pragma once
// What the game state asks of the profiles: the slot list, queued profile and achievement
// loads, saving and the saved-slot list the save icon watches. These answer as a machine
// without profile files would, until profiles are read and written for real: nine free
// slots, every load queued, and a save that only records its slot.
#include <vector>

#include "engine/core/WideString.h"

struct ProfileSlot {
    bool used = false;
    Tolm::WString name;
};

struct ProfileList {
    static constexpr int kSlots = 9;
    ProfileSlot slots[kSlots];
};

ProfileList& profileSlots();

// Queues the profile file of the slot; true when queued.
bool queueProfileLoad(int slot);
void queueAchievementLoad(int slot);
// Writes the slot's profile lines; the slot joins the saved-slot list.
void saveProfile(int slot, const std::vector<Tolm::WString>& lines);
// Removes one entry of the slot from the saved-slot list; true when there was one.
bool consumeSavedSlot(int slot);
// Empties the saved-slot list.
void clearSavedSlots();
