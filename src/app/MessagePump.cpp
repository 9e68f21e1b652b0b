#include "app/Program.h"
#include "input/Input.h"

namespace Tolm {

void pumpMessages() { pumpInput(&windowProc); }

bool pumpUntilClosed() {
    pumpMessages();
    return !closeRequested();
}

}  // namespace Tolm
