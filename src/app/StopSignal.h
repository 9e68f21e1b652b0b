#pragma once
// Ctrl+C and SIGTERM: the first only raises a flag that the run loop reads, so the program
// shuts down in order; a second one ends the process at once.
namespace Tolm {

void installStopSignalHandlers();
bool stopRequested();

}  // namespace Tolm
