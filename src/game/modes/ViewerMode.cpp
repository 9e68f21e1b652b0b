// The level viewer: republishes the particle sources of the development tree, then plays the
// configured level again and again, re-reading the configuration before every run.
#include "app/Program.h"
#include "app/StopSignal.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "game/gui/LayoutGUI.h"
#include "game/level/Level.h"
#include "game/menus/LoadingModes.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/profile/SignInModul.h"
#include "game/modes/GameLevel.h"
#include "game/modes/PreloadScreens.h"
#include "game/modes/RunGameMode.h"
#include "game/modes/StartingScreens.h"
#include "game/modes/ViewerConfig.h"
#include "game/modes/ViewerPublish.h"
#include "game/profiles/AchievementTable.h"
#include "game/profiles/OnlineServices.h"
#include "game/shell/Campaigns.h"
#include "game/shell/Fonts.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/Tweaks.h"
#include "game/state/CommonAssets.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "scene/object/Object.h"
#include "startup/EngineStatics.h"

namespace Tolm {

namespace {

void say(const char* text) { printLine(text); }

// The edited map the level editor asked for with "RealoadSCR"; given back on the next pass.
class EditedMapRequest {
public:
    void request() {
        release();
        object_ = backgroundLoader().loadObjectAs<Object>("data_LevelView/edited_level/map.3DN", false, 0);
    }
    void release() {
        if (object_ != nullptr) backgroundLoader().releasePayload(object_);
        object_ = nullptr;
    }
    ~EditedMapRequest() { release(); }

private:
    Object* object_ = nullptr;
};

// Every screen that updates the players signs in a player who holds a controller but is not
// active, through the sign-in screen, which waits for someone to pick a profile: the level does
// so on its first tick, the loading screen as soon as the load outlasts its logos. The viewer
// plays as the guest from the start instead, so that it reaches its level with nobody at the keys.
void playAsGuest() {
    GameState& game = *GameState::instance();
    if (game.players[0].active != 0) return;
    // The controllers are read first, as the run loop does before anything asks for them.
    PlayerControls::instance()->poll();
    game.setMainPlayer(0);
    SignInModul& signIn = *SignInModul::instance();
    signIn.answerWith(kResultDone, -1);
    game.signInPlayer(nullptr, 0);
    signIn.stopAnswering();
}

}  // namespace

void runViewerMode(const std::string& modeName) {
    loadFonts(uiScale());
    say("levelViewer - START");
    initOnlineServices(onlineKit(), [] { pumpMessages(); });
    loadAchievementDefinitions();
    localisation.load("en");
    loadTweaks();
    say("levelViewer - tweak");
    say("levelViewer - fonts");
    registerStandardRecognizers();
    playAsGuest();

    EditedMapRequest editedMap;
    while (!closeRequested() && !stopRequested()) {
        if (modeName != "low") publishParticleSources(editorRoot());
        std::vector<WString> lines;
        if (!readLines(lines, "data/config_viewer.txt")) {
            logError(engineLog, "levelViewer - data/config_viewer.txt cannot be read\n");
            setProgramExitStatus(1);
            return;
        }
        say("levelViewer - config");
        setCursorVisible(false);
        const ViewerConfig config = parseViewerConfig(lines);
        if (!config.validLevel()) {
            logError(engineLog, "levelViewer - line 2 of data/config_viewer.txt must be a level number from 1 to %d\n",
                     ViewerConfig::kLevels);
            setProgramExitStatus(1);
            return;
        }
        if (config.cursor) setCursorVisible(true);

        Level::Level& level = gameLevel();
        level.setViewerOptions(config.hudOff, config.allWeaponsMode, config.goodMode, config.editMode,
                               config.screenMode, config.freeCam, 0, config.startTime);
        say("levelViewer - edit mode");
        level.setLevel(levelFolder(config.levelNumber), config.levelNumber - 1);
        say("levelViewer - setPath");
        currentLevelIndex = config.levelNumber - 1;

        MenuScreens& table = menuScreens();
        const std::vector<Modul*> screens = {LevelPreload::instance(), menuManagerModul::instance(),
                                             menuScreenOrStandIn(table.options, "newOptions"),
                                             CommonAssets::instance(), &level, SignInModul::instance()};
        table.showLoading(kLoadModeStarting, screens);
        // A level its load refused has no script or map to play: it would run for ever on
        // nothing, while the log line that tells why scrolls away.
        if (level.loadError()) {
            logError(engineLog, "levelViewer - level %d could not be loaded: %s\n", config.levelNumber,
                     level.loadErrorMessage().c_str());
            setProgramExitStatus(1);
            return;
        }
        say("levelViewer - starting");
        CommonAssets::instance()->enter();
        say("levelViewer - assets - reset");

        const WString result = level.play(false, nullptr);
        editedMap.release();
        if (result == kResultReloadScript) {
            editedMap.request();
            say("levelViewer - level");
            level.unload();
        }
        if (result == kResultReloadAll) level.unload();
    }
}

}  // namespace Tolm
