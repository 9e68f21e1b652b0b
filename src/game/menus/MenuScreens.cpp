/*
 * Connects the game flow's table of calls to the real screen classes. The default entries hold no
 * screen pointers and look up the singleton each time they run. The getters pass their destroy
 * flag straight on, while the other entries query, prepare or run one particular screen and hand
 * back its answer where it has one.
 */
#include "game/menus/MenuScreens.h"

#include "game/level/Level.h"
#include "game/menus/Briefing.h"
#include "game/menus/Credits.h"
#include "game/menus/LoadingModul.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MissionSummary.h"
#include "game/menus/MissionsList.h"
#include "game/menus/Options.h"
#include "game/menus/PopupModul.h"
#include "game/menus/StoryScreen.h"
#include "game/menus/profile/AchievementsScreen.h"
#include "game/menus/profile/GameSpyLogInModul.h"
#include "game/menus/profile/HallOfFame.h"
#include "game/menus/profile/RanksScreen.h"
#include "game/menus/profile/UpgradeTree.h"

namespace {

// The game's screens.
MenuScreens defaultScreens() {
    // extraPreload is given nothing here and stays an empty function, so code that uses it has to
    // test it before calling.
    MenuScreens screens;
    // A pointer taken earlier from a getter must not be used after a call with destroy true, which
    // deletes the screen it points to.
    screens.mainMenu = [](bool destroy) -> Modul* { return newMainMenuModul::instance(destroy); };
    screens.missionsList = [](bool destroy) -> Modul* { return newMissionsList::instance(destroy); };
    screens.popup = [](bool destroy) -> PopupModul* { return PopupModulInstance::instance(destroy); };
    screens.popup2 = [](bool destroy) -> PopupModul* { return PopupModulInstance2::instance(destroy); };
    screens.level = [](bool destroy) { return Level::Level::instance(destroy); };
    screens.briefing = [](bool destroy) -> Modul* { return newMissionDebrif::instance(destroy); };
    screens.summary = [](bool destroy) -> Modul* { return newMissionSummary::instance(destroy); };
    screens.credits = [](bool destroy) -> Modul* { return newCreditsModul::instance(destroy); };
    screens.story = [](bool destroy) -> Modul* { return plotScreen::instance(destroy); };
    screens.showBriefing = [](Modul* parent, bool storyShown) {
        return newMissionDebrif::instance()->show(parent, storyShown, true, false);
    };
    screens.showStory = [](const Tolm::WString& key) {
        return plotScreen::instance()->show(key, 5000, nullptr, true, false);
    };
    screens.setRankUpNotices = [](const std::vector<Tolm::WString>& notices) {
        newMissionSummary::instance()->setRankUpNotices(notices);
    };
    screens.login = [](bool destroy) -> Modul* { return GameSpyLogInModul::instance(destroy); };
    // The address is that of a member of the main menu, so it is valid no longer than that screen
    // lives.
    screens.frameLayout = [] { return &newMainMenuModul::instance()->layout; };
    screens.clearFirstShowing = [] { newMainMenuModul::instance()->introFlag = 0; };
    screens.currentMissionId = [] { return newMissionsList::currentMissionId(); };
    screens.selectNextMission = [] { newMissionsList::instance()->selectNextMission(); };
    screens.showLoading = [](const std::string& mode, const std::vector<Modul*>& list) {
        return LoadingModul::instance()->show(mode, list);
    };
    screens.options = [](bool destroy) -> Modul* { return newOptions::instance(destroy); };
    screens.showOptions = [](Modul* parent) { return newOptions::instance()->show(parent, true, false, false); };
    // Has to be asked while the level that was loaded still exists. Once it is deleted, instance()
    // makes a new one and the answer comes from that.
    screens.levelLoadFailed = [] { return Level::Level::instance()->loadError(); };

    screens.ranks = [](bool destroy) -> Modul* { return newRanks::instance(destroy); };
    screens.achievements = [](bool destroy) -> Modul* { return newAchievements::instance(destroy); };
    screens.hallOfFame = [](bool destroy) -> Modul* { return newHallOfFame::instance(destroy); };
    screens.upgradeTree = [](bool destroy) -> Modul* { return newUpgradeTree::instance(destroy); };
    screens.showUpgradeTree = [](int player, bool rankUp) {
        newUpgradeTree& tree = *newUpgradeTree::instance();
        // The mode is set before show because the tree runs within that call, and cleared
        // afterwards because the singleton would otherwise keep its 1 and a later opening by
        // another path would start in rank-up mode.
        tree.rankUpMode = rankUp ? 1 : 0;
        // Held in a local, since the mode has to be cleared between the run and the return.
        const Tolm::WString answer = tree.show(player, nullptr, false, false);
        tree.rankUpMode = 0;
        return answer;
    };
    return screens;
}

}  // namespace

MenuScreens& menuScreens() {
    // A static local is built on the first call, so the table does not depend on the order in
    // which static objects of other files are initialised.
    static MenuScreens screens = defaultScreens();
    return screens;
}
