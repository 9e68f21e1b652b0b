/*
 * Reports a failed check on both output streams, then ends the process, keeping an installed pump
 * running first unless the environment asks for headless.
 */
#include "engine/core/FatalAssert.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace Tolm {

namespace {
FatalAssertPump installedPump = nullptr;

bool runningHeadless() {
    // Being set is enough; the value is not read.
    if (std::getenv("TOLM_HEADLESS") != nullptr) return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver != nullptr && std::strcmp(driver, "offscreen") == 0;
}
}  // namespace

void setFatalAssertPump(FatalAssertPump pump) { installedPump = pump; }

void fatalAssert(bool ok, const std::string& message) {
    if (ok) return;
    std::printf("ASSERT: %s\n", message.c_str());
    std::fflush(stdout);
    // The debugger output carries it too, where death tests and crash logs look.
    std::fprintf(stderr, "ASSERT: %s\n", message.c_str());
    if (installedPump != nullptr && !runningHeadless()) {
        while (installedPump()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Skips static destructors and atexit handlers, and need not flush stdio, hence the explicit
    // flush above.
    std::_Exit(EXIT_FAILURE);
}

}  // namespace Tolm
