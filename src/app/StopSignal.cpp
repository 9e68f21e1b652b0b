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
}

bool stopRequested() { return stopFlag != 0; }

}  // namespace Tolm
