#include "startup/ExitAtOnce.h"

#include <cstdio>
#include <unistd.h>

namespace Tolm {

void exitAtOnce(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

}  // namespace Tolm
