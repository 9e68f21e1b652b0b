#include "app/Program.h"
#include "app/StopSignal.h"
#include "input/Input.h"

namespace Tolm {

namespace {
void (*pumpHook)() = nullptr;
}

void pumpMessages() {
    if (pumpHook != nullptr) pumpHook();
    pumpInput(&windowProc);
}

void setPumpHookForTests(void (*hook)()) { pumpHook = hook; }

bool pumpUntilClosed() {
    pumpMessages();
    // Ctrl+C and SIGTERM end the wait as a close does: the first one only raises a flag, and
    // nothing else reads it while the fatal assert waits.
    return !closeRequested() && !stopRequested();
}

}  // namespace Tolm
