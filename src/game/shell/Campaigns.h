#pragma once
// The two campaigns as lists of mission ids, how many missions a campaign has, and the index
// of the level being played. The game mode fills the lists; the game flow and the loading
// screen read them.
#include <vector>

namespace Tolm {

// Normal campaign: 22, 0, 1, 2, 3, 4, 20, 5, 6, 7, 8, 9.
extern std::vector<int> normalCampaignOrder;
// Hard campaign: 23, 10, 11, 12, 13, 14, 21, 15, 16, 17, 18, 19.
extern std::vector<int> hardCampaignOrder;
// From tuning id 2.
extern int missionsPerCampaign;
// The running level's number minus one.
extern int currentLevelIndex;

// Fills both lists and reads the campaign length from the tuning. A length outside 1 to the
// lists' length would name a last mission before the first or past the end, so it is taken as
// the lists' length, logged.
void fillCampaignOrders();
// The length as the flow uses it; out-of-range values give the lists' length, logged.
int campaignLengthFromTuning(int value);

}  // namespace Tolm
