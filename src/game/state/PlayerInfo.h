#pragma once
// One local player: the live state of the level being played, the saved profile and the
// counters of the mission being played. Copied member by member (the level's checkpoint
// keeps copies).
#include <cstdint>

#include "engine/math/Vector.h"
#include "game/profiles/MissionRecord.h"
#include "game/profiles/PlayerProfile.h"

class PlayerInfo {
public:
    static constexpr int kIdleSchemaNoticeMs = 10000;

    // A blank profile with 2 N + 4 zeroed mission records (N: tuning id 2), damage -1.
    PlayerInfo();

    // Prints "resetujem playerinfo", clears the live state and the profile's achievement
    // flags; damage, the mission counters and the rest of the profile stay.
    void reset();

    // Sums over the profile's mission records (0 without records).
    int totalScore() const;
    int totalTime() const;
    int totalKills() const;
    int totalPistolKills() const;
    int totalSpecialKills() const;
    int totalHeadshots() const;
    int totalRounds() const;
    int totalObjectsDestroyed() const;
    // Hits x 100 / rounds shot over every mission, at most 100; 0 when no round was shot.
    int accuracyPercent() const;
    // Hidden objects found.
    int hiddenObjectCount() const;
    // Points of the unlocked achievements x 100 / points of all of them (every definition, with
    // or without a flag); 0 without flags or when the points add up to 0.
    int achievementPercent() const;
    // The rank this percentage reaches in "data/ranks.txt".
    int rankIndex() const;

    uint8_t active = 0;
    int32_t schemaNoticeTimerMs = kIdleSchemaNoticeMs;
    int32_t grenadesUsed = 0;
    float weaponHeat = 0.0f;
    uint8_t overheated = 0;
    int32_t reserveAmmoUsed = 0;
    // -1 for a player not taking part; the player is out at the profile's maximum health.
    int32_t damage = -1;
    uint8_t unhurt = 1;
    uint8_t fromLevelStart = 0;
    int32_t killChainTimerMs = 0;
    int32_t killChainCount = 0;
    PlayerProfile profile;
    MissionRecord mission;
};

// The player's colour (red, green, blue, alpha) from tuning ids 5 to 8; white outside 0..3.
Tolm::Vec4 playerColour(int player);
