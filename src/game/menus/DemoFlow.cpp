#include <cstdio>
#include <vector>

#include "audio/manager/SoundManager.h"
#include "engine/core/Log.h"
#include "game/level/Level.h"
#include "game/menus/DemoScreens.h"
#include "game/menus/FailedSaveBox.h"
#include "game/menus/HallOfFameModul.h"
#include "game/menus/LoadingModul.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/PopupModul.h"
#include "game/menus/SecretCodeModul.h"
#include "game/shell/Campaigns.h"
#include "game/shell/Localisation.h"
#include "game/shell/ScreenResults.h"

namespace {

// The level the demo plays: the second one.
constexpr int kDemoLevel = 1;
constexpr int kAllSoundCategories = 31;
// The demo flow's own state between the screens' results: its debriefing.
constexpr char16_t kDebrief[] = u"DEBRIEF";

}  // namespace

std::vector<Modul*>& demoLevelResources() {
    static std::vector<Modul*> screens;
    return screens;
}

void loadLevelByIndex(int index) {
    DefeatModul* defeat = DefeatModul::instance();
    for (int& counter : defeat->counters) counter = 0;
    Tolm::currentLevelIndex = index;
    Level::Level* level = menuScreens().level(false);
    if (level == nullptr) return;
    if (level->loaded) level->unload();
    const int number = index + 1;
    char folder[64];
    std::snprintf(folder, sizeof folder, number < 10 ? "data/levels/level0%d/" : "data/levels/level%d/", number);
    level->setLevel(folder, index);
    level->load();
}

void runDemoFlow() {
    MissionDebrifModul* briefing = MissionDebrifModul::instance();
    // The level's load lets a connected player sign in, and takes the shared level resources
    // (the footstep sets among them) as they are then: both must be loaded first.
    LoadingModul::instance()->loadOwnScreens();
    for (Modul* screen : demoLevelResources()) LoadingModul::loadAndWait(*screen);
    loadLevelByIndex(kDemoLevel);
    HallOfFameModul* hallOfFame = HallOfFameModul::instance();
    const std::vector<Modul*> screens{briefing, InGameModul::instance(), PopupModulInstance::instance(),
                                      SecretCodeModul::instance(), hallOfFame};
    hallOfFame->loadScores();
    menuScreens().showLoading(kLoadModeInGame, screens);
    LoadingModul::instance()->unload();

    Tolm::WString state = kDebrief;
    while (state != kResultBack) {
        if (state == kDebrief) {
            // Over the briefing, before it takes input again: never in the level.
            tellOfFailedSave(*PopupModulInstance::instance(), briefing);
            state = briefing->run(nullptr, true, false);
        } else if (state == kResultPlay) {
            Level::Level* level = menuScreens().level(false);
            if (level == nullptr || menuScreens().levelLoadFailed()) {
                // A level that did not load cannot be played; the briefing stays the way on.
                Tolm::logError(Tolm::engineLog, "The demo level could not be loaded: %s\n",
                               level != nullptr ? level->loadErrorMessage().c_str() : "no level");
                PopupModulInstance::instance()->showOneButton(Tolm::localisation.text(u"LEVEL_LOAD_FAILED"),
                                                              Tolm::localisation.text(u"Ok"), briefing, true, false,
                                                              false, true);
                state = kDebrief;
                continue;
            }
            const Tolm::WString result = level->play(false, nullptr);
            SoundManager::instance()->stopCategories(kAllSoundCategories);
            if (result == kResultVictory) {
                hallOfFame->load();
                hallOfFame->run(nullptr, true, false);
            }
            state = kDebrief;
        } else if (state == kResultHighScores) {
            hallOfFame->run(nullptr, true, false);
            state = kDebrief;
        } else {
            state = kDebrief;
        }
    }
}
