#pragma once
// The two calls the program entry makes into the game shell. Until the shell exists, these
// stand in: the start-up settings keep their defaults, and the run mode shows frames until
// the window is asked to close or the process is asked to stop.
namespace Tolm {

void loadStartupSettings();
void runSelectedMode();

}  // namespace Tolm
