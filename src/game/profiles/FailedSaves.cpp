#include "game/profiles/FailedSaves.h"

#include <cerrno>

namespace {

// The cause of the first failed save not yet told; 0 for none.
int untoldCause = 0;
bool told = false;

}  // namespace

void noteFailedSave(int cause) {
    if (told || untoldCause != 0) return;
    untoldCause = cause != 0 ? cause : EIO;
}

int takeUntoldFailedSave() {
    const int cause = untoldCause;
    if (cause != 0) told = true;
    untoldCause = 0;
    return cause;
}

void resetFailedSaves() {
    untoldCause = 0;
    told = false;
}
