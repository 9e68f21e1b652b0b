#pragma once
// The run modes of the game program, and the table the program's entry installs.
#include <vector>

#include "game/shell/RunMode.h"

class OnlineKit;

namespace Tolm {

// The start of the shipped game: campaign orders, texts, online services, achievements,
// tuning, recognizers, the click sound, every screen built and loaded behind the loading
// screen (kLoadModeStarting), then the menu manager's run. Returns when the menu manager does.
void runGameMode();
// The level viewer: plays the level of "data/config_viewer.txt" over and over. It returns, with
// the program's status 1, when the configuration names no level or the level does not load.
void runViewerMode(const std::string& modeName);
// The font table, the recognizers and the loading screen, then back.
void runEditorMode();
// Parses the level script the viewer's configuration names, as a check: "Poprawny" only for a
// script with events and no problems; otherwise the program ends with status 1.
void runTestScriptMode();

// The online-services kit of this build: its availability check answers "unavailable" at once.
OnlineKit& onlineKit();
// The kit onlineKit() gives instead of this build's (null puts it back): only a kit whose check
// stays pending makes the start wait for the online services, pumping between its checks.
void setOnlineKitForTests(OnlineKit* kit);

// Every run mode by name, in the order runSelectedMode compares them.
const std::vector<RunModeRow>& gameRunModes();

}  // namespace Tolm
