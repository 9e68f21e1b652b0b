#pragma once
// Ctrl+C and SIGTERM: the first only raises a flag that the run loop reads, so the program
// shuts down in order; a second one ends the process at once.
namespace Tolm {

// Also ignores SIGXFSZ, so that a file grown past the file-size limit (ulimit -f) is a failed
// write rather than the end of the process.
void installStopSignalHandlers();
bool stopRequested();

}  // namespace Tolm
