/*
 * Sets up a local player's state and looks up the player's colour. The constructor adds the
 * mission records that reset() leaves alone.
 */
#include "game/state/PlayerInfo.h"

#include <cstdio>

#include "game/profiles/AchievementTable.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

PlayerInfo::PlayerInfo() {
    reset();
    const int perCampaign = Tolm::tuningInt(Tolm::kTuningMissionsPerCampaign);
    // A tuning value of 10 gives 24 records; zero or less gives 4.
    const int records = perCampaign > 0 ? 2 * perCampaign + 4 : 4;
    profile.missions.resize(static_cast<size_t>(records));
}

void PlayerInfo::reset() {
    std::printf("resetujem playerinfo\n");
    active = 0;
    // Far beyond the overlay's limit of 2000, so no notice time is running.
    schemaNoticeTimerMs = kIdleSchemaNoticeMs;
    grenadesUsed = 0;
    weaponHeat = 0.0f;
    overheated = 0;
    reserveAmmoUsed = 0;
    unhurt = 1;
    fromLevelStart = 0;
    killChainTimerMs = 0;
    killChainCount = 0;
    // Earlier flags are lost; the list gets one per achievement defined now.
    profile.achievements.assign(static_cast<size_t>(achievementCount()), false);
}

Tolm::Vec4 playerColour(int player) {
    if (player < 0 || player > 3) return {1.0f, 1.0f, 1.0f, 1.0f};
    return Tolm::tuningPlayerColour(player);
}
