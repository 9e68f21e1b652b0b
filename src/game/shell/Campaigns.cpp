/*
 * Holds the mission order of both campaigns and the checked campaign length. The public lists stay
 * empty until fillCampaignOrders copies the constants in.
 */
#include "game/shell/Campaigns.h"

#include "engine/core/Log.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

namespace Tolm {

std::vector<int> normalCampaignOrder;
std::vector<int> hardCampaignOrder;
int missionsPerCampaign = 12;
int currentLevelIndex = 0;

namespace {
const std::vector<int> kNormal = {22, 0, 1, 2, 3, 4, 20, 5, 6, 7, 8, 9};
const std::vector<int> kHard = {23, 10, 11, 12, 13, 14, 21, 15, 16, 17, 18, 19};
}  // namespace

int campaignLengthFromTuning(int value) {
    // The normal list's size bounds both campaigns, so the two lists must stay equally long. With
    // 12 entries, 5 is kept while 0 and 13 become 12.
    const int longest = static_cast<int>(kNormal.size());
    if (value >= 1 && value <= longest) return value;
    logError(engineLog, "missions per campaign (tuning id 2) is %d, outside 1 to %d: taking %d\n", value, longest,
             longest);
    return longest;
}

void fillCampaignOrders() {
    normalCampaignOrder = kNormal;
    hardCampaignOrder = kHard;
    missionsPerCampaign = campaignLengthFromTuning(tuningInt(kTuningMissionsPerCampaign));
}

}  // namespace Tolm
