/*
 * Hands the game's run modes and callbacks to the shared program runner; unreadable options or an
 * unknown mode exit with 2.
 */
#include "app/Program.h"
#include "game/modes/RunGameMode.h"
#include "game/shell/RunMode.h"
#include "game/shell/StartupSettings.h"

int main(int argc, char** argv) {
    if (!Tolm::readProgramOptions(argc, argv)) return 2;
    Tolm::setRunModes(Tolm::gameRunModes());
    if (!Tolm::selectedRunModeExists()) return 2;
    return Tolm::runProgram(argc, argv, {&Tolm::loadStartupSettings, &Tolm::runSelectedMode});
}
