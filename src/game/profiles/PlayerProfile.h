#pragma once
// A player's saved profile: name, options, one record per mission, achievements, hidden
// objects and armory upgrades. A guest is a profile without a slot.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/WideString.h"
#include "game/profiles/MissionRecord.h"
#include "game/profiles/PlayerOptions.h"

struct HiddenObject {
    int32_t level = 0;
    uint8_t found = 0;
    friend bool operator==(const HiddenObject&, const HiddenObject&) = default;
};

struct Upgrade {
    int32_t type = -1;
    int32_t level = -1;
    friend bool operator==(const Upgrade&, const Upgrade&) = default;
};

class PlayerProfile {
public:
    static constexpr int kHiddenObjects = 16;
    static constexpr int kUpgrades = 14;
    // The level whose record a reset unlocks: the first mission of the normal campaign.
    static constexpr int kFirstMission = 22;
    // The levels that hide an object, in list order.
    static constexpr int32_t kHiddenObjectLevels[kHiddenObjects] = {0,  1,  2,  4,  6,  9,  10, 11,
                                                                   12, 14, 16, 19, 20, 21, 22, 23};

    // A reset with a blank name; no mission records yet.
    PlayerProfile();

    // Defaults: no slot, loaded, both armory-screen flags set, the guest name ("Gosc"
    // localised) unless blankName, the two starting upgrades, no hidden object found, default
    // options, one clear flag per achievement, every mission record zeroed and record 22
    // unlocked when there is one.
    void reset(bool blankName);
    // Takes the slot and its name from the profile list and queues the slot's profile and
    // achievement loads; a negative slot only clears the achievements.
    void assignSlot(int newSlot);

    // Writes the profile and achievement files of the slot; a guest is never written. The slot
    // joins the saved-slot list only when both were written.
    void save();
    // Reads the files the slot's binding queued; true once both are read (at once for a guest).
    // A load ends with one save and lets the profile earn achievements. A file that is there
    // but cannot be read is left alone and the player plays as a guest.
    bool load();

    // Grenades: 1, or 3, 5 or 7 from a type-2 upgrade of level 1, 2 or 3 (the last one wins).
    int secondaryCapacity() const;
    // 20, or 23 or 26 from a type-4 upgrade of level 2 or 3 (the last one wins).
    int maxHealth() const;
    // Tuning id 191, raised to id 192, 193 or 194 by a type-1 upgrade of level 2, 3 or 4.
    int ammoCapacity() const;
    // The record of a level; null outside the list (a profile holds 2 N + 4 records).
    MissionRecord* missionRecord(int level);

    int32_t slot = -1;
    uint8_t profileLoaded = 1;
    uint8_t achievementsLoaded = 0;
    // Queueing the profile load failed.
    uint8_t loadRetry = 0;
    // Two flags of the armory screen; set on its entry, by a reset and by taking a slot.
    uint8_t armoryScreenFlags[2] = {1, 1};
    // When clear the profile earns no achievement; set once its file has been read.
    uint8_t earnsAchievements = 0;
    Tolm::WString name;
    Tolm::WString onlineName;
    PlayerOptions options;
    int32_t controlSchema = 0;
    std::vector<MissionRecord> missions;
    std::vector<bool> achievements;
    std::array<HiddenObject, kHiddenObjects> hiddenObjects{};
    std::array<Upgrade, kUpgrades> upgrades{};
    int32_t armoryPoints = 0;
};
