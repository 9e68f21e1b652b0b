// The game program as the player runs it, with one line per pass of the screens' run loop on
// standard output for the X-input road's driver: "pass SCREEN X Y ROUNDS PROMPT", the running
// screen's name, player 0's pointer in screen space, the rounds the main player has shot in
// this mission and 1 while the loading screen prompts the player to go on (else 0). The driver
// steers the pointer by what it reads here instead of guessing how the X server and the game
// scale its moves, and waits for what the game shows instead of sleeping. A level's end prints
// the flow tests' "level end" line, which the check of the saved files compares with the
// profile.
#include <cstdio>

#include "LevelEndLine.h"
#include "app/Program.h"
#include "game/level/Level.h"
#include "game/menus/LoadingModul.h"
#include "game/modes/RunGameMode.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/RunMode.h"
#include "game/shell/ShellClock.h"
#include "game/shell/StartupSettings.h"
#include "game/state/GameState.h"

namespace {

void printPassLine() {
    const Modul* screen = Modul::current();
    const Tolm::Vec2 pointer = PlayerControls::instance()->pointers[0];
    // The loading screen counts its prompt's blinks only once everything is loaded.
    const auto* loading = dynamic_cast<const LoadingModul*>(screen);
    const bool prompting = loading != nullptr && loading->blinkCounter > 0;
    std::printf("pass %s %.5f %.5f %d %d\n", screen != nullptr ? screen->name.c_str() : "none", pointer.x, pointer.y,
                GameState::instance()->mainPlayer().mission.roundsShot, prompting ? 1 : 0);
}

void printLevelEnd() {
    if (const auto* ended = dynamic_cast<const Level::Level*>(Modul::current()))
        std::printf("%s\n", MissionRun::levelEndLine(*ended).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (!Tolm::readProgramOptions(argc, argv)) return 2;
    // The driver reads the lines as they come.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Tolm::setRunModes(Tolm::gameRunModes());
    Tolm::setPassHookForTests(&printPassLine);
    Tolm::setRunEndHookForTests(&printLevelEnd);
    return Tolm::runProgram(argc, argv, {&Tolm::loadStartupSettings, &Tolm::runSelectedMode});
}
