#include "game/modes/StartingScreens.h"

#include <cstdio>
#include <map>
#include <memory>

#include "app/Program.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"
#include "game/menus/LoadingModes.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/PopupModul.h"
#include "game/modes/GameLevel.h"
#include "game/modes/PreloadScreens.h"
#include "game/shell/Campaigns.h"
#include "game/shell/ScreenResults.h"
#include "game/state/CommonAssets.h"
#include "game/state/GameState.h"

namespace {

// The map owns the screens; callers get plain pointers, valid until the entry is erased or the map
// cleared.
std::map<std::string, std::unique_ptr<StandInScreen>>& standIns() {
    static std::map<std::string, std::unique_ptr<StandInScreen>> screens;
    return screens;
}

bool anyoneActive(const GameState& game) {
    for (const PlayerInfo& player : game.players)
        if (player.active != 0) return true;
    return false;
}

}  // namespace

Modul* menuScreenOrStandIn(const std::function<Modul*(bool)>& getter, const char* name) {
    return getter ? getter(false) : standInScreen(name);
}

Modul* standInScreen(const std::string& name, bool destroy) {
    auto& screens = standIns();
    if (destroy) {
        screens.erase(name);
        return nullptr;
    }
    // Indexing adds an empty entry for a new name, and the reference lets the next line fill it in
    // place.
    std::unique_ptr<StandInScreen>& screen = screens[name];
    if (!screen) screen = std::make_unique<StandInScreen>(name);
    return screen.get();
}

void destroyStandIns() {
    standIns().clear();
    StandInMenuManager::instance(true);
}

std::vector<Modul*> startingScreens() {
    MenuScreens& table = menuScreens();
    // An extraPreload getter that is already set is kept, while the level's getter below is
    // replaced at each call.
    if (!table.extraPreload) table.extraPreload = [](bool destroy) -> Modul* { return LevelExtraPreload::instance(destroy); };
    // The flow deletes the level after each play and makes it again for the next: each new one
    // needs the combat manager and fades too, or every mission after the first has no enemies.
    table.level = [](bool destroy) -> Level::Level* { return destroy ? Level::Level::instance(true) : &gameLevel(); };
    std::vector<Modul*> screens;
    const auto add = [&screens](Modul* screen) {
        screens.push_back(screen);
        loadingKeepAlive(1);
    };
    add(LevelPreload::instance());
    add(CommonAssets::instance());
    add(table.popup(false));
    add(table.extraPreload(false));
    add(table.popup2(false));
    add(menuScreenOrStandIn(table.story, "plotScreen"));
    add(menuScreenOrStandIn(table.mainMenu, "newMainMenuModul"));
    add(menuScreenOrStandIn(table.hallOfFame, "newHallOfFame"));
    add(menuScreenOrStandIn(table.ranks, "newRanks"));
    add(menuScreenOrStandIn(table.missionsList, "newMissionsList"));
    add(menuScreenOrStandIn(table.briefing, "newMissionDebrif"));
    add(menuScreenOrStandIn(table.upgradeTree, "newUpgradeTree"));
    add(menuScreenOrStandIn(table.summary, "newMissionSummary"));
    add(menuScreenOrStandIn(table.achievements, "newAchievements"));
    add(menuScreenOrStandIn(table.options, "newOptions"));
    add(menuScreenOrStandIn(table.login, "GameSpyLogInModul"));
    add(gameMenuManager());
    return screens;
}

Modul* gameMenuManager() {
    if (menuScreens().mainMenu) return menuManagerModul::instance();
    return StandInMenuManager::instance();
}

Tolm::WString StandInMenuManager::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    Tolm::WString answer = menuManagerModul::runWhenLoaded(*this, withParentDrawn, withParentUpdated);
    unload();
    return answer;
}

void StandInMenuManager::update() {
    // Said on the console, since nothing on the screen tells that the menus are missing.
    GameState& game = *GameState::instance();
    if (!anyoneActive(game)) {
        std::printf("No main menu yet: player 0 signs in\n");
        game.signInPlayer(this, 0);
    }

    // The order holds indices from 0, while folders and messages count from 1: index 0 is mission
    // 1 in "data/levels/level01/". An empty order also gives index 0.
    const int missionId = Tolm::normalCampaignOrder.empty() ? 0 : Tolm::normalCampaignOrder.front();
    std::printf("No main menu yet: mission %d\n", missionId + 1);
    Tolm::currentLevelIndex = missionId;
    Level::Level& level = gameLevel();
    level.setLevel(levelFolder(missionId + 1), missionId);

    MenuScreens& table = menuScreens();
    Tolm::WString result = table.showLoading(kLoadModeInGame, {&level});
    // Tested before the result, which a failed load replaces. Any other result than a successful
    // load skips the play and becomes the answer as it is.
    if (table.levelLoadFailed()) {
        std::printf("Mission %d could not be loaded: %s\n", missionId + 1, level.loadErrorMessage().c_str());
        result = kResultLoadFailed;
    } else if (result == kResultLoadSuccessful) {
        result = level.play(false, this);
        // Asked again after each further defeat. The order of the tests matters: the question
        // comes up only with a checkpoint saved, and an unset function ends the loop instead of
        // being called.
        while ((result == kResultDefeat || result == kResultCannotKillDefeat) && Level::Level::checkpointSaved() &&
               retryAfterDefeat && retryAfterDefeat())
            result = level.play(true, this);
    }
    std::printf("Mission %d: %s\n", missionId + 1, Tolm::narrow(result).c_str());
    if (level.loaded) level.unload();
    finish(result);
}
