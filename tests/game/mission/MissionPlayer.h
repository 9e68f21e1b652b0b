#pragma once
// One script played through the game's start, in the calling process (which it ends with).
#include "MissionScript.h"

namespace MissionRun {

// Runs the game's start in the run folder with the script's input and checks; answers the
// exit status: 0 when every check held, 1 otherwise, 2 when the game could not start.
int playScript(const Script& script);

}  // namespace MissionRun
