#pragma once
// The nine profile slots and their files in "<saved>/profiles/": "NN.prof" (the profile's
// lines and a last line "Name:" + name) and "NN.ach" (the achievement flags). Loads are
// queued per slot when a profile takes a slot and read by the next load of that slot; every
// write that worked puts its slot on the saved-slot list the save icon watches.
//
// Main thread only.
#include <utility>
#include <vector>

#include "engine/core/WideString.h"

struct ProfileSlot {
    bool used = false;
    Tolm::WString name;
};

class ProfileList {
public:
    static constexpr int kSlots = 9;

    // Nine free slots; profileSlots() builds its list with scan().
    ProfileList() = default;
    // A slot is used when its profile file's last line is "Name:" + name. Temporary files of
    // saves that never finished (".NN.prof.XXXXXX", ".NN.ach.XXXXXX") are removed first.
    static ProfileList scan();

    // Appends (slot, name) of every used slot in slot order.
    void usedProfiles(std::vector<std::pair<int, Tolm::WString>>& list) const;
    // Takes the lowest free slot and writes its profile file with the name line alone; -1 when
    // all are used or the file cannot be written. A file in place whose folder could not be
    // synced after it takes the slot: it is the slot's profile from then on. Files a slot kept
    // without a delete, and files that cannot be read, are kept as "NN.prof.bak" and
    // "NN.ach.bak" ("NN.prof.bak2" and so on beside files kept earlier), and a clear achievement
    // file is written in their place; a free slot whose files cannot be set aside (no name
    // left, a failed rename) is passed over.
    int addProfile(const Tolm::WString& name);
    // Frees the slot; both files are left holding no lines. False, with the slot and both files
    // as they were, for a slot outside 0..8 or when the profile file cannot be emptied (an
    // emptied file in place whose folder could not be synced after it frees the slot).
    bool removeProfile(int slot);
    // Writes the lines and "Name:" + the slot's name; false when they were not written for
    // good, *placed then telling whether they are in place all the same (see writeTextFile).
    bool writeProfileFile(int slot, std::vector<Tolm::WString> lines, bool* placed = nullptr) const;

    ProfileSlot slots[kSlots];
};

// Results of the queued reads.
constexpr int kLoadDone = 0;
// The file is there but cannot be read: nothing was taken from it.
constexpr int kLoadUnreadable = 2;

// The list, scanned from the files on the first call.
ProfileList& profileSlots();
// Fills the list with (slot, name) of the used slots; returns -1.
int profileSlots(std::vector<std::pair<int, Tolm::WString>>& list);
int createProfile(const Tolm::WString& name);
// ProfileList::removeProfile: false when nothing was deleted.
bool deleteProfile(int slot);

// The file names of a slot: "NN.prof" and "NN.ach".
std::string profileFileName(int slot);
std::string achievementFileName(int slot);

// Queues the profile file of the slot; true when queued.
bool queueProfileLoad(int slot);
void queueAchievementLoad(int slot);
// When the slot is queued, takes it off the queue and appends the profile file's lines
// without its name line.
int loadProfile(int slot, std::vector<Tolm::WString>& lines);
// When the slot is queued, takes it off the queue and appends its achievement flags: one
// false flag per definition when the file is missing or empty.
int loadAchievementFlags(int slot, std::vector<bool>& flags);
// Writes the slot's profile file; the slot joins the saved-slot list when that worked.
bool saveProfile(int slot, const std::vector<Tolm::WString>& lines);
// Writes the slot's achievement file; nothing without a saved-games folder.
bool saveAchievementFlags(int slot, const std::vector<bool>& flags, int ignored = 1);
// Removes one entry of the slot from the saved-slot list; true when there was one.
bool consumeSavedSlot(int slot);
// Empties the saved-slot list.
void clearSavedSlots();
// Forgets the list, the queues and the saved slots; the next use scans the files again.
void resetProfileList();
