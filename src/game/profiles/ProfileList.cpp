#include "game/profiles/ProfileList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MatchPattern.h"
#include "engine/files/PathLookup.h"
#include "game/profiles/AchievementTable.h"
#include "game/profiles/FailedSaves.h"
#include "game/profiles/ProfileFiles.h"
#include "game/profiles/ProfileText.h"

namespace {

std::unique_ptr<ProfileList> slotList;
std::vector<int> profileQueue;
std::vector<int> achievementQueue;
std::vector<int> savedSlots;

bool validSlot(int slot) { return slot >= 0 && slot < ProfileList::kSlots; }

bool slotPath(int slot, const std::string& name, std::string& path) {
    if (!validSlot(slot) || !profileFolder(path)) return false;
    path += "/" + name;
    return true;
}

// Takes one entry of the slot off the queue (the last entry takes its place).
bool takeQueued(std::vector<int>& queue, int slot) {
    const auto found = std::find(queue.begin(), queue.end(), slot);
    if (found == queue.end()) return false;
    *found = queue.back();
    queue.pop_back();
    return true;
}

// "<path>.bak", or "<path>.bak2", "<path>.bak3" and so on when a file kept earlier holds the
// name: a slot may be left more than once, and each kept file is the only copy of its profile.
// Empty when every name is taken.
std::string freeBackupPath(const std::string& path) {
    constexpr int kMostBackups = 100;
    for (int n = 1; n <= kMostBackups; ++n) {
        const std::string backup = path + ".bak" + (n == 1 ? std::string() : std::to_string(n));
        struct stat info;
        if (::lstat(backup.c_str(), &info) != 0 && errno == ENOENT) return backup;
    }
    return {};
}

// What became of the files a slot left without a delete still holds.
enum class Abandoned { None, Kept, NotKept };

// A slot left without a delete still has lines in its files (or files that cannot be read);
// they are set aside so the new profile neither inherits the old achievements nor silently
// destroys the old profile. NotKept when one of them could not be moved: the slot must then
// not be written, or that file's profile would be lost.
Abandoned keepAbandonedFiles(int slot) {
    Abandoned result = Abandoned::None;
    for (const std::string& name : {profileFileName(slot), achievementFileName(slot)}) {
        std::string path;
        std::vector<Tolm::WString> lines;
        if (!slotPath(slot, name, path)) continue;
        const FileRead read = readTextFile(path, lines);
        if (read == FileRead::Missing || (read == FileRead::Read && lines.empty())) continue;
        // The file read, which a name in other case may stand for.
        const std::string real = Tolm::resolvePath(path);
        const std::string backup = freeBackupPath(real);
        if (!backup.empty() && std::rename(real.c_str(), backup.c_str()) == 0) {
            Tolm::logWarning(Tolm::engineLog, "Kept the unlisted %s as %s\n", real.c_str(), backup.c_str());
            if (result == Abandoned::None) result = Abandoned::Kept;
        } else {
            Tolm::logError(Tolm::engineLog, "Could not keep the unlisted %s\n", path.c_str());
            result = Abandoned::NotKept;
        }
    }
    return result;
}

}  // namespace

std::string profileFileName(int slot) {
    char name[50];
    std::snprintf(name, sizeof name, "%02d.prof", slot);
    return name;
}

std::string achievementFileName(int slot) {
    char name[50];
    std::snprintf(name, sizeof name, "%02d.ach", slot);
    return name;
}

ProfileList ProfileList::scan() {
    ProfileList list;
    for (int slot = 0; slot < kSlots; ++slot) {
        std::string path;
        // Reading a file removes what its killed saves left; the achievements are read later.
        if (slotPath(slot, achievementFileName(slot), path)) Tolm::removeLeftoverTemporaries(path);
        std::vector<Tolm::WString> lines;
        if (slotPath(slot, profileFileName(slot), path)) readTextFile(path, lines);
        std::vector<Tolm::WString> name;
        if (!lines.empty() && Tolm::matchWidePattern(lines.back(), u"Name:*", name))
            list.slots[slot] = {true, name.empty() ? Tolm::WString() : name[0]};
    }
    return list;
}

void ProfileList::usedProfiles(std::vector<std::pair<int, Tolm::WString>>& list) const {
    for (int slot = 0; slot < kSlots; ++slot)
        if (slots[slot].used) list.emplace_back(slot, slots[slot].name);
}

int ProfileList::addProfile(const Tolm::WString& name) {
    // A free slot whose old files cannot be set aside is passed over.
    int slot = 0;
    Abandoned abandoned = Abandoned::NotKept;
    for (; slot < kSlots; ++slot) {
        if (slots[slot].used) continue;
        abandoned = keepAbandonedFiles(slot);
        if (abandoned != Abandoned::NotKept) break;
    }
    if (slot == kSlots) return -1;
    slots[slot] = {true, name};
    // A file in place that may not outlast a power cut is the slot's all the same: freed again,
    // the slot's next creation would set it aside as a profile left without a delete.
    bool placed = false;
    if (!writeProfileFile(slot, {}, &placed) && !placed) {
        slots[slot] = {};
        return -1;
    }
    if (abandoned == Abandoned::Kept) saveAchievementFlags(slot, std::vector<bool>(static_cast<size_t>(achievementCount()), false));
    return slot;
}

bool ProfileList::removeProfile(int slot) {
    if (!validSlot(slot)) return false;
    std::string path;
    // The profile file decides whether the slot is used: while it cannot be emptied the profile
    // stays, and so do its achievements. Emptied in place, it has left the slot.
    bool placed = false;
    if (!slotPath(slot, profileFileName(slot), path) || (!writeTextFile(path, {}, &placed) && !placed)) {
        Tolm::logError(Tolm::engineLog, "Could not delete profile %d\n", slot);
        return false;
    }
    slots[slot].used = false;
    if (slotPath(slot, achievementFileName(slot), path) && !writeTextFile(path, {}))
        Tolm::logError(Tolm::engineLog, "Could not clear the achievements of deleted profile %d\n", slot);
    return true;
}

bool ProfileList::writeProfileFile(int slot, std::vector<Tolm::WString> lines, bool* placed) const {
    if (placed != nullptr) *placed = false;
    std::string path;
    if (!slotPath(slot, profileFileName(slot), path)) return false;
    lines.push_back(u"Name:" + slots[slot].name);
    return writeTextFile(path, lines, placed);
}

ProfileList& profileSlots() {
    if (!slotList) slotList = std::make_unique<ProfileList>(ProfileList::scan());
    return *slotList;
}

int profileSlots(std::vector<std::pair<int, Tolm::WString>>& list) {
    profileSlots().usedProfiles(list);
    return -1;
}

int createProfile(const Tolm::WString& name) { return profileSlots().addProfile(name); }

bool deleteProfile(int slot) { return profileSlots().removeProfile(slot); }

bool queueProfileLoad(int slot) {
    profileQueue.push_back(slot);
    return true;
}

void queueAchievementLoad(int slot) { achievementQueue.push_back(slot); }

int loadProfile(int slot, std::vector<Tolm::WString>& lines) {
    std::string path;
    if (!takeQueued(profileQueue, slot) || !slotPath(slot, profileFileName(slot), path)) return kLoadDone;
    std::vector<Tolm::WString> read;
    if (readTextFile(path, read) == FileRead::Unreadable) return kLoadUnreadable;
    if (!read.empty()) read.pop_back();
    lines.insert(lines.end(), read.begin(), read.end());
    return kLoadDone;
}

int loadAchievementFlags(int slot, std::vector<bool>& flags) {
    if (!takeQueued(achievementQueue, slot)) return kLoadDone;
    std::string path;
    std::vector<Tolm::WString> lines;
    if (slotPath(slot, achievementFileName(slot), path) && readTextFile(path, lines) == FileRead::Unreadable)
        return kLoadUnreadable;
    if (lines.empty())
        flags.insert(flags.end(), static_cast<size_t>(achievementCount()), false);
    else
        parseAchievementFlags(lines, flags);
    return kLoadDone;
}

bool saveProfile(int slot, const std::vector<Tolm::WString>& lines) {
    if (!validSlot(slot)) return false;
    if (!profileSlots().writeProfileFile(slot, lines)) {
        noteFailedSave(errno);
        Tolm::logError(Tolm::engineLog, "Could not save profile %d\n", slot);
        return false;
    }
    savedSlots.push_back(slot);
    return true;
}

bool saveAchievementFlags(int slot, const std::vector<bool>& flags, int) {
    std::string path;
    if (!slotPath(slot, achievementFileName(slot), path)) return false;
    if (writeTextFile(path, achievementFlagLines(flags))) return true;
    noteFailedSave(errno);
    Tolm::logError(Tolm::engineLog, "Could not save the achievements of profile %d\n", slot);
    return false;
}

bool consumeSavedSlot(int slot) {
    const auto found = std::find(savedSlots.begin(), savedSlots.end(), slot);
    if (found == savedSlots.end()) return false;
    savedSlots.erase(found);
    return true;
}

void clearSavedSlots() { savedSlots.clear(); }

void resetProfileList() {
    slotList.reset();
    profileQueue.clear();
    achievementQueue.clear();
    savedSlots.clear();
}
