#include "engine/core/DebugConsole.h"

#include <atomic>
#include <cstdio>

namespace Tolm {

namespace {
std::atomic<bool> consoleOpened{false};
}  // namespace

DebugConsole& DebugConsole::operator<<(int value) {
    if (open) std::printf("%d", value);
    return *this;
}

DebugConsole& DebugConsole::operator<<(const char* text) {
    if (open && text != nullptr) std::printf("%s", text);
    return *this;
}

int openDebugConsole(DebugConsole& console, const char* /*title*/, int /*x*/, int /*y*/, int /*width*/,
                     int /*height*/) {
    console.open = true;
    if (consoleOpened.exchange(true)) return 0;
    std::fflush(stdout);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    return 0;
}

}  // namespace Tolm
