// The statistics the menus read off a player's profile.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "game/profiles/AchievementTable.h"
#include "game/state/PlayerInfo.h"
#include "game/state/Ranks.h"

namespace {

// Stored records may hold anything, so the sums are taken wide and held to the int range.
int clampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

int64_t sumOf(const PlayerProfile& profile, int32_t MissionRecord::*field) {
    int64_t sum = 0;
    for (const MissionRecord& record : profile.missions) sum += record.*field;
    return sum;
}

}  // namespace

int PlayerInfo::totalScore() const { return clampToInt(sumOf(profile, &MissionRecord::score)); }
int PlayerInfo::totalTime() const { return clampToInt(sumOf(profile, &MissionRecord::timeSeconds)); }
int PlayerInfo::totalKills() const { return clampToInt(sumOf(profile, &MissionRecord::kills)); }
int PlayerInfo::totalPistolKills() const { return clampToInt(sumOf(profile, &MissionRecord::pistolKills)); }
int PlayerInfo::totalSpecialKills() const { return clampToInt(sumOf(profile, &MissionRecord::specialKills)); }
int PlayerInfo::totalHeadshots() const { return clampToInt(sumOf(profile, &MissionRecord::headshots)); }
int PlayerInfo::totalRounds() const { return clampToInt(sumOf(profile, &MissionRecord::roundsShot)); }
int PlayerInfo::totalObjectsDestroyed() const { return clampToInt(sumOf(profile, &MissionRecord::objectsDestroyed)); }

int PlayerInfo::accuracyPercent() const {
    const int64_t rounds = sumOf(profile, &MissionRecord::roundsShot);
    if (rounds == 0) return 0;
    // Records saved before a shotgun round counted one hit at most, or before a grenade's throw
    // counted a round, can hold more hits than rounds.
    return static_cast<int>(std::clamp<int64_t>(sumOf(profile, &MissionRecord::hits) * 100 / rounds, 0, 100));
}

int PlayerInfo::hiddenObjectCount() const {
    return static_cast<int>(std::count_if(profile.hiddenObjects.begin(), profile.hiddenObjects.end(),
                                          [](const HiddenObject& object) { return object.found != 0; }));
}

int PlayerInfo::achievementPercent() const {
    if (profile.achievements.empty()) return 0;
    // A flag file written while fewer achievements were defined lacks the later ones: they
    // are not earned, but their points still count.
    const size_t defined = static_cast<size_t>(achievementCount());
    int64_t earned = 0;
    int64_t all = 0;
    for (size_t i = 0; i < std::max(profile.achievements.size(), defined); ++i) {
        const int points = achievementPoints(static_cast<int>(i));
        all += points;
        if (i < profile.achievements.size() && profile.achievements[i]) earned += points;
    }
    return all == 0 ? 0 : clampToInt(earned * 100 / all);
}

int PlayerInfo::rankIndex() const { return rankForPercent(achievementPercent()); }
