/*
 * Ends the process through _exit, which does not flush stdio, so the streams are flushed by hand
 * first.
 */
#include "startup/ExitAtOnce.h"

#include <cstdio>
#include <unistd.h>

namespace Tolm {

namespace {
void (*atOnceExitHook)(int) = nullptr;
}

void setAtOnceExitHookForTests(void (*hook)(int status)) { atOnceExitHook = hook; }

void exitAtOnce(int status) {
    if (atOnceExitHook != nullptr) atOnceExitHook(status);
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace Tolm
