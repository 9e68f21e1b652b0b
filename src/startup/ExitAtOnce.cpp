#include "startup/ExitAtOnce.h"

#include <cstdio>
#include <unistd.h>

namespace Tolm {

void exitAtOnce(int status) {
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace Tolm
