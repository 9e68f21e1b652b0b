#pragma once
// The achievements screen: every defined achievement for the main player, nine rows at a
// time, with its trophy or the blocked trophy, the "Complete" badge once earned and its share
// of all points; the chosen row's description fades in with the player's progress counter
// where the achievement counts something. Answers "BACK" (to the ranks screen).
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

class newAchievements : public Modul, public Singleton<newAchievements> {
public:
    static constexpr int kRows = 9;

    newAchievements();
    using Singleton<newAchievements>::instance;

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;
    // The back button's caption and the progress counters of the main player.
    void refreshHints() override;

    // The rows at the current panel visibility and scroll: placed, then drawn.
    void placeList();
    void drawList();

    // The description's progress part: the localised printf format written with the counter
    // as its one argument ("%%" a percent sign; the first conversion takes the counter when it
    // writes an integer, any other conversion is printed as written), cut at 63 units, or 62
    // where the 63rd is the first half of a surrogate pair.
    static Tolm::WString formatHint(const Tolm::WString& format, int counter);
    // An achievement's share of all points with two decimals; "0.00" when the points sum to 0.
    static Tolm::WString pointsShare(int points, int64_t total);

    Tolm::Image* cursor = nullptr;
    LayoutGUI layout;
    Tolm::WString pendingResult;
    // One per defined achievement; -1 where it counts nothing.
    std::vector<int> hintCounters;
    int lastDeviceType = 0;
    int firstRow = 0;
    float descriptionAlpha = 0.0f;
    int selected = -1;
    float panelVisibility = 0.0f;

private:
    void readBackButton();
    void scroll();
};
