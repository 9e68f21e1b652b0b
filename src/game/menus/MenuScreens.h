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
};

// The table the game flow uses.
MenuScreens& menuScreens();
