// The reading and writing of a player's profile through the queued slot files.
#include "engine/core/Log.h"
#include "engine/strings/WideNarrow.h"
#include "game/profiles/PlayerProfile.h"
#include "game/profiles/ProfileList.h"
#include "game/profiles/ProfileText.h"

void PlayerProfile::save() {
    if (slot < 0) return;
    // The save icon claims both files: one written without the other is not shown as saved.
    const bool profileSaved = saveProfile(slot, profileLines(*this));
    if (!saveAchievementFlags(slot, achievements) && profileSaved) consumeSavedSlot(slot);
}

bool PlayerProfile::load() {
    if (slot < 0) return true;
    bool finished = false;
    bool unreadable = false;
    std::vector<bool> flags;
    if (!achievementsLoaded) {
        unreadable = loadAchievementFlags(slot, flags) == kLoadUnreadable;
        achievementsLoaded = 1;
        finished = true;
    }
    std::vector<Tolm::WString> lines;
    if (!profileLoaded) {
        unreadable = loadProfile(slot, lines) == kLoadUnreadable || unreadable;
        profileLoaded = 1;
        finished = true;
        if (!unreadable && lines.size() <= 1) {
            const int keptSlot = slot;
            const Tolm::WString keptName = name;
            reset(true);
            slot = keptSlot;
            name = keptName;
        } else if (!unreadable) {
            parseProfileLines(*this, lines);
        }
    }
    if (unreadable) {
        // Writing the defaults over a file that is only out of reach for now would lose it.
        Tolm::logError(Tolm::engineLog, "Profile %d cannot be read; %s plays as a guest\n", slot,
                       Tolm::narrow(name).c_str());
        reset(false);
        achievementsLoaded = 1;
        earnsAchievements = 0;
        return true;
    }
    if (!flags.empty()) achievements = std::move(flags);
    // Only the call that completes the load writes; later polls of a loaded profile do not.
    if (finished) {
        earnsAchievements = 1;
        save();
    }
    return true;
}
