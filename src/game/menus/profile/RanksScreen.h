#pragma once
// The ranks screen: nine of the rank file's ranks at a time, the main player's passed, current
// and locked ranks, and the way on to the achievements screen. Its rank table is also drawn by
// the achievements screen while the two cross-fade, and its rank list names the ranks of the
// hall of fame. Answers "BACK" or "ACHIEVEMENTS". Holding Escape here ends the program
// normally with status 0.
//
// Main thread only.
#include <vector>

#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"
#include "game/state/Ranks.h"

class newRanks : public Modul, public Singleton<newRanks> {
public:
    static constexpr int kRows = 9;

    // Reads "data/ranks.txt".
    newRanks();
    using Singleton<newRanks>::instance;

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;
    void refreshHints() override;

    // The table at the current panel visibility: placed, then drawn.
    void placeRankTable();
    void drawRankTable();
    // The scroll that shows the rank index near the middle, kept inside the list (0 for a
    // list of nine ranks or fewer).
    static int scrollFor(int rankIndex, int rankCount);

    LayoutGUI layout;
    Tolm::Image* cursor = nullptr;
    int lastDeviceType = 0;
    // The rank shown in the bottom row.
    int scroll = 0;
    std::vector<RankEntry> ranks;
    float panelVisibility = 0.0f;
    // Ticks the focus-mode scroll buttons have been held.
    int heldTicks = 0;

private:
    void readButtons(Tolm::WString& result);
    void scrollBy(int step);
    void scrollWithButtons();
};
