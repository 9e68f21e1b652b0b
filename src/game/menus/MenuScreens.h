#pragma once
// Every screen the game flow runs, reached through one table of getters and of the few calls
// the flow makes on particular screens. The game fills it with the real screens; tests put
// scripted screens and a derived level in their place. A getter behaves as a singleton's:
// made on first use, deleted (and null returned) with destroy.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/WideString.h"

class LayoutGUI;
class Modul;
class PopupModul;
namespace Level {
class Level;
}

// One screen's share of the cross-fades between screens: its panel value (as a pointer the
// neighbours read and lower), a second value where the screen has a statistics panel, and
// the drawer of its panel. Empty members: the screen is not in the table.
struct MenuPanel {
    std::function<float*()> visibility;
    std::function<float*()> stats;
    std::function<void()> draw;
};

// The panel value, or null for a screen that is not in the table.
inline float* panelValue(const std::function<float*()>& value) { return value ? value() : nullptr; }
// The value, or 0 for a screen that is not in the table.
inline float panelLevel(const std::function<float*()>& value) {
    const float* found = panelValue(value);
    return found != nullptr ? *found : 0.0f;
}
// Lowers the value by the step, never below 0.
inline void lowerPanel(const std::function<float*()>& value, float step) {
    if (float* found = panelValue(value)) *found = *found - step > 0.0f ? *found - step : 0.0f;
}

struct MenuScreens {
    using Getter = std::function<Modul*(bool destroy)>;

    Getter mainMenu;
    Getter options;
    Getter hallOfFame;
    Getter ranks;
    Getter achievements;
    Getter missionsList;
    Getter upgradeTree;
    Getter briefing;
    Getter summary;
    Getter credits;
    Getter story;
    Getter login;
    Getter extraPreload;
    std::function<PopupModul*(bool destroy)> popup;
    std::function<PopupModul*(bool destroy)> popup2;
    std::function<Level::Level*(bool destroy)> level;

    // The main menu's layout, whose canvases form the shared frame.
    std::function<LayoutGUI*()> frameLayout;
    // Clears the main menu's first-showing byte.
    std::function<void()> clearFirstShowing;
    // The options screen outside a level.
    std::function<Tolm::WString(Modul* parent)> showOptions;
    // The missions list's chosen mission id (-1 after the last entry) and its move to the next.
    std::function<int()> currentMissionId;
    std::function<void()> selectNextMission;
    // The upgrade tree for a player, in rank-up mode or not.
    std::function<Tolm::WString(int player, bool rankUp)> showUpgradeTree;
    // The briefing, told whether a story screen ran just before.
    std::function<Tolm::WString(Modul* parent, bool storyShown)> showBriefing;
    // The story screen of a key, waiting 5000 ms, without a parent.
    std::function<Tolm::WString(const Tolm::WString& key)> showStory;
    std::function<void(const std::vector<Tolm::WString>&)> setRankUpNotices;
    // The loading screen: loads the screens in the mode and answers its result.
    std::function<Tolm::WString(const std::string& mode, const std::vector<Modul*>& screens)> showLoading;
    // The level's answer to whether its load failed.
    std::function<bool()> levelLoadFailed;

    // The panels the screens draw and fade of one another (the main menu's draw is its logo
    // panel, the briefing's its description panel, the summary's its player table, the
    // missions list's its mission table).
    MenuPanel mainMenuPanel;
    MenuPanel missionsListPanel;
    MenuPanel briefingPanel;
    MenuPanel summaryPanel;
    MenuPanel ranksPanel;
    MenuPanel achievementsPanel;
    MenuPanel hallOfFamePanel;
    MenuPanel upgradeTreePanel;
    // The main menu's black stripe and the main player's short statistics, at a visibility.
    std::function<void()> drawBlackStripe;
    std::function<void(float)> drawProfileShortStats;
};

// The table the game flow uses.
MenuScreens& menuScreens();
