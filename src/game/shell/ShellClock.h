#pragma once
// The clock the run loop, the keep-alive and the resource requests read: the engine clock
// unless a test replaced it. A per-pass hook lets tests act (push input, advance the clock)
// at the top of every pass of every run loop.
#include <cstdint>

namespace Tolm {

int64_t shellClock();
// Null restores the engine clock.
void setShellClockForTests(int64_t (*clock)());
void setPassHookForTests(void (*hook)());
// Runs as a run loop ends, while its screen is still the current one: the only moment a test
// sees a screen that finished on its last tick (null removes it).
void setRunEndHookForTests(void (*hook)());
// Sleeps the milliseconds, or hands them to the test's sleep when one is set (null restores
// the real sleep).
void shellSleep(int ms);
void setShellSleepForTests(void (*sleep)(int ms));
void runPassHook();
void runRunEndHook();

// Ends a frame; once a limit is set, the process exits at once with status 0 after that many
// presented frames (the program's --frames option).
void endShellFrame(int flags);
void setPresentedFrameLimit(long frames);

}  // namespace Tolm
