/*
 * Routes the shell's time, sleep and loop hooks through replaceable function pointers, where null
 * means the real clock and sleep or no hook. It also counts presented frames towards the exit
 * limit.
 */
#include "game/shell/ShellClock.h"

#include <unistd.h>

#include "engine/core/Clock.h"
#include "frame/Engine.h"
#include "startup/ExitAtOnce.h"

namespace Tolm {

namespace {

int64_t (*testClock)() = nullptr;
void (*passHook)() = nullptr;
void (*runEndHook)() = nullptr;
void (*testSleep)(int) = nullptr;
long frameLimit = 0;
long presentedFrames = 0;

}  // namespace

int64_t shellClock() { return testClock != nullptr ? testClock() : static_cast<int64_t>(clock()); }
void setShellClockForTests(int64_t (*clock)()) { testClock = clock; }
void setPassHookForTests(void (*hook)()) { passHook = hook; }
void setRunEndHookForTests(void (*hook)()) { runEndHook = hook; }

void shellSleep(int ms) {
    if (testSleep != nullptr) {
        testSleep(ms);
        return;
    }
    if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
}

void setShellSleepForTests(void (*sleep)(int ms)) { testSleep = sleep; }

void runPassHook() {
    if (passHook != nullptr) passHook();
}

void runRunEndHook() {
    if (runEndHook != nullptr) runEndHook();
}

void endShellFrame(int flags) {
    engine.endFrame(flags);
    // The order matters: a frame is counted only if it is presented while a limit is set. With a
    // limit of 3, the third such frame is ended first, then the process exits.
    if ((flags & kFramePresent) == 0 || frameLimit <= 0 || ++presentedFrames < frameLimit) return;
    exitAtOnce(0);
}

void setPresentedFrameLimit(long frames) {
    frameLimit = frames;
    // Setting a limit starts the count afresh, so frames presented earlier don't use it up.
    presentedFrames = 0;
}

}  // namespace Tolm
