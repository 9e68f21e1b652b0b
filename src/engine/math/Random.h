#pragma once
// The process-wide pseudo-random generator. It reproduces the original platform's C runtime
// rand() exactly (state = state x 214013 + 2531011 mod 2^32, value = (state >> 16) & 0x7FFF),
// so weighted choices and scatter come out as they did there. The state starts at 1, as
// rand() does before any seeding; the shell seeds it from the clock at start-up.
// Safe to call from any thread (the state is updated atomically).
#include <cstdint>

namespace Tolm {

void seedRandom(uint32_t seed);
// The next raw value, 0 to 32,767.
int randomInt();
// a + r abs(b - a) with r = randomInt() / 32,767, so both a and the far end can come out.
float randomRange(float a, float b);

}  // namespace Tolm
