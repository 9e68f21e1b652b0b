#pragma once
// The armory: one player spends armory points on the four upgrade branches, one tier at a
// time, each bought tier stored in the profile as an upgrade pair (branch, tier). A reset
// gives back every bought tier. The profile is written when the screen is left. Run for the
// main player from the main menu and, in rank-up mode, for each player who ranked up after a
// mission; answers "BACK".
//
// Main thread only.
#include <cstdint>

#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

class guiButton;
class PlayerProfile;

class newUpgradeTree : public Modul, public Singleton<newUpgradeTree> {
public:
    static constexpr int kBranches = 4;
    // Tiers of branches 1 to 4.
    static constexpr int kTiers[kBranches] = {4, 3, 4, 3};

    newUpgradeTree();
    using Singleton<newUpgradeTree>::instance;

    // Makes the player the main player for the run (the previous one afterwards), waits for
    // the screen's resources with empty frames, then runs it without a parent.
    Tolm::WString show(int shownPlayer, Modul* parent, bool drawParent, bool updateParent);

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override;

    // The tiers' elements at the tree fade and the panel's alphas: placed, then drawn.
    void placePanel();
    void drawPanel();

    // The tier a branch offers next: one past its highest owned tier (1 when none).
    static int nextTier(const PlayerProfile& profile, int branch);
    // Gives back every bought tier: the pairs become a fresh profile's, the points return.
    static void resetTree(PlayerProfile& profile);

    LayoutGUI layout;
    Tolm::Image* cursor = nullptr;
    int player = 0;
    uint8_t rankUpMode = 0;
    uint8_t dirty = 0;
    guiButton* selectedSlot = nullptr;
    // Focus mode: select has not been released since the last purchase.
    uint8_t selectHeld = 0;
    int lastDeviceType = 0;
    float panelVisibility = 0.0f;
    float treeFade = 0.0f;

private:
    PlayerProfile& profile();
    // The tiers' elements at the alpha: owned, offered or blocked.
    void applySlotStates(float alpha);

    // The slot states, then the focus and its links.
    void rebuild();
    void readButtons(Tolm::WString& result);
    void resetFromScreen();
    // Spends a point on the tier when it is the branch's next one and a point and a pair are free.
    void buy(int branch, int tier);
    void lowerNeighbours();
    void drawNeighbours();
};
