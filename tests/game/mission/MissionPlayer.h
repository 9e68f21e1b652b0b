#pragma once
// One script played through the game's start, in the calling process (which it ends with).
#include "FlowScript.h"
#include "MissionScript.h"

namespace MissionRun {

// Runs the game's start in the run folder with the script's input and checks; answers the
// exit status: 0 when every check held, 1 otherwise, 2 when the game could not start.
int playScript(const Script& script);

enum class FlowMode { Game, Demo };
// Runs the game (or the demo) from its start through its menus with the flow's steps. The
// process ends inside: with the menu's confirmed exit or the ranks screen's Escape (status 0)
// or at the first failure (status 1); answers 2 when the game could not start, 1 when its flow ever returned.
int playFlow(const FlowScript& script, FlowMode mode);

}  // namespace MissionRun
