#include "app/StopSignal.h"

#include <csignal>

namespace Tolm {

namespace {

volatile std::sig_atomic_t stopFlag = 0;

void onStopSignal(int signalNumber) {
    if (stopFlag != 0) {
        // Second request: end at once, as the signal itself would.
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    stopFlag = 1;
}

}  // namespace

void installStopSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = &onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A write past the file-size limit then fails with EFBIG, as on a full disk, and the
    // writer keeps the old file, instead of the process ending in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
}

bool stopRequested() { return stopFlag != 0; }

}  // namespace Tolm
