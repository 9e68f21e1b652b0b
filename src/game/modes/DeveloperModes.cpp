// The editor's and the script check's run modes, and the table of every run mode.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app/Program.h"
#include "game/gui/LayoutGUI.h"
#include "game/level/Level.h"
#include "game/menus/DemoScreens.h"
#include "game/menus/LoadingModul.h"
#include "game/menus/RunDemoMode.h"
#include "game/modes/GameLevel.h"
#include "game/modes/PreloadScreens.h"
#include "game/modes/RunGameMode.h"
#include "game/shell/Fonts.h"
#include "game/shell/GuiState.h"
#include "game/shell/MoveScript.h"
#include "game/state/CommonAssets.h"
#include "engine/files/LineFiles.h"

namespace Tolm {

// Loads the loading screen, with the screens it calls up, and returns. Running it would wait
// for a player to sign in and press select, with no texts loaded to ask with.
void runEditorMode() {
    loadFonts(uiScale());
    registerStandardRecognizers();
    LoadingModul::instance()->loadOwnScreens();
}

void runTestScriptMode() {
    const std::string configPath = editorRoot() + "ver_viewer/data/config_viewer.txt";
    std::vector<std::string> lines;
    if (!readNarrowLines(lines, configPath)) {
        std::printf("testScript - %s cannot be read\n", configPath.c_str());
        setProgramExitStatus(1);
        return;
    }
    if (lines.size() < 2) {
        std::printf("testScript - %s has no level number on its line 2\n", configPath.c_str());
        setProgramExitStatus(1);
        return;
    }
    const long number = std::atol(lines[1].c_str());
    char path[96];
    std::snprintf(path, sizeof path, "data/levels/level%02ld/level%02ld_00.ls", number, number);
    std::printf("Sprawdzanie pliku %s\n", path);
    switch (gameLevel().preloadScript(path)) {
    case Level::Level::ScriptCheck::Good: std::printf("Poprawny\n"); break;
    case Level::Level::ScriptCheck::Missing:
    case Level::Level::ScriptCheck::NoEvents:
        std::printf("testScript - data/ls.zip has no events for %s\n", path);
        setProgramExitStatus(1);
        break;
    // The parse printed the problems; the lines they name are lost to the level.
    case Level::Level::ScriptCheck::Faulty:
        std::printf("testScript - %s has errors\n", path);
        setProgramExitStatus(1);
        break;
    }
    std::fflush(stdout);
    // Someone at a terminal gets to read the result before a console window would close.
    if (isatty(STDIN_FILENO) != 0) {
        std::printf("Press Enter to continue . . .\n");
        std::fflush(stdout);
        for (int c = std::getchar(); c != '\n' && c != EOF; c = std::getchar()) {
        }
    }
}

const std::vector<RunModeRow>& gameRunModes() {
    static const std::vector<RunModeRow> rows = {
        {"viewer", [] { runViewerMode("viewer"); }},
        {"low", &runGameMode},
        {"editor", &runEditorMode},
        {"game", &runGameMode},
        // The demo plays its level with the game's combat manager, fades and shared level
        // resources, as the game does.
        {"demo", [] {
             gameLevel();
             demoLevelResources() = {LevelPreload::instance(), CommonAssets::instance(), LevelExtraPreload::instance()};
             ::runDemoMode();
         }},
        {"movescript", &runMoveScriptMode},
        {"testscript", &runTestScriptMode},
        {"particle", &runParticleMode},
    };
    return rows;
}

}  // namespace Tolm
