#pragma once
// The engine clock: microseconds since its first reading (which returns exactly 0).
// Readings never decrease. The first reading happens during static initialisation.
#include <cstdint>

namespace Tolm {

uint64_t readMicroseconds();
inline uint64_t clock() { return readMicroseconds(); }
// Milliseconds, signed: clock() * 1000 / 1,000,000.
int64_t clockMs();

}  // namespace Tolm
