#pragma once
// A clock the input tests move by hand, and the held mouse buttons they pretend.
#include <cstdint>

#include "input/Input.h"

namespace InputTest {

inline uint64_t now = 1000000000000ull;
inline uint32_t heldButtons = 0;

inline uint64_t readNow() { return now; }
inline uint32_t readHeldButtons() { return heldButtons; }

inline void install() {
    Tolm::setInputClockForTests(&readNow);
    Tolm::setMouseButtonReaderForTests(&readHeldButtons);
}

}  // namespace InputTest
