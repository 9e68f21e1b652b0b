#include "game/menus/BigIntegerAssert.h"

#include <cstdlib>

#include "engine/core/FatalAssert.h"

void bigIntegerAssert(const std::string& text) {
    Tolm::fatalAssert(false, text);
    std::abort();  // the fatal assert ends the process; this only tells the compiler so
}
