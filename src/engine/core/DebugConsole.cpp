/*
 * Prints to standard output through a console object with its own open flag, while opening it also
 * sets a process-wide flag that the log writers check before flushing.
 */
#include "engine/core/DebugConsole.h"

#include <atomic>
#include <cstdio>

namespace Tolm {

namespace {
std::atomic<bool> consoleOpened{false};
}  // namespace

DebugConsole& DebugConsole::operator<<(int value) {
    if (open) {
        std::printf("%d", value);
        std::fflush(stdout);
    }
    return *this;
}

DebugConsole& DebugConsole::operator<<(const char* text) {
    if (open && text != nullptr) {
        std::printf("%s", text);
        std::fflush(stdout);
    }
    return *this;
}

int openDebugConsole(DebugConsole& console, const char* /*title*/, int /*x*/, int /*y*/, int /*width*/,
                     int /*height*/) {
    console.open = true;
    consoleOpened = true;
    // Pushes out whatever was buffered before the console opened.
    std::fflush(stdout);
    return 0;
}

bool debugConsoleOpen() { return consoleOpened; }

}  // namespace Tolm
