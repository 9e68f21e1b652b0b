/*
 * Runs the game from start to finish: sets up its services and tables with loadingKeepAlive()
 * between the steps, loads the starting screens behind the loading screen, then stays in the menu
 * manager's run. The online services start with whatever kit onlineKit() gives at that moment, so
 * a test's kit has to be set before runGameMode().
 */
#include "game/modes/RunGameMode.h"

#include "app/Program.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/manager/SoundRequest.h"
#include "game/gui/LayoutGUI.h"
#include "game/menus/LoadingModes.h"
#include "game/menus/MenuScreens.h"
#include "game/modes/StartingScreens.h"
#include "game/profiles/AchievementTable.h"
#include "game/profiles/OnlineServices.h"
#include "game/shell/Campaigns.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/StartupSettings.h"
#include "game/shell/Tweaks.h"
#include "input/Input.h"

namespace Tolm {

namespace {

OnlineKit* testKit = nullptr;

void keepAlive(int mode, int times = 1) {
    for (int i = 0; i < times; ++i) loadingKeepAlive(mode);
}

}  // namespace

OnlineKit& onlineKit() {
    static OfflineKit kit;
    return testKit != nullptr ? *testKit : kit;
}

// Only the pointer is kept, so the caller still owns the kit and must keep it alive until another
// one, or null, is set.
void setOnlineKitForTests(OnlineKit* kit) { testKit = kit; }

void runGameMode() {
    keepAlive(0);
    localisation.load(startupSettings.language);
    keepAlive(0, 2);
    setCursorVisible(false);
    keepAlive(0);
    initOnlineServices(onlineKit(), [] { pumpMessagesOrLeave(); });
    keepAlive(0);
    loadAchievementDefinitions();
    keepAlive(0);
    loadTweaks();
    // The campaign length comes from the tuning, so the orders are filled once it is read.
    fillCampaignOrders();
    keepAlive(0, 3);
    registerStandardRecognizers();
    keepAlive(0);
    SoundRequest click;
    click.name = "_click.wav";
    click.category = kSoundGui;
    setGuiClickSound(SoundManager::instance()->getSound(click));
    keepAlive(1);

    const std::vector<Modul*> screens = startingScreens();
    // All players are listened to while the loading screen runs; the main player alone once the
    // menus take over.
    PlayerControls::instance()->listenToAllPlayers();
    menuScreens().showLoading(kLoadModeStarting, screens);
    keepAlive(1);
    PlayerControls::instance()->listenToMainPlayer();
    gameMenuManager()->run(nullptr, true, false);
}

}  // namespace Tolm
