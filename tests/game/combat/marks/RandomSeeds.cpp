#include "RandomSeeds.h"

#include "engine/math/Random.h"

namespace CombatTest {

void seedForNext(int value) {
    // The generator steps state' = state x 214013 + 2531011 and returns bits 16 to 30 of
    // state'; the multiplier is odd, so the step can be run backwards.
    constexpr uint32_t kMultiplier = 214013u;
    uint32_t inverse = kMultiplier;  // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - kMultiplier * inverse;
    const uint32_t wanted = static_cast<uint32_t>(value) << 16;
    Tolm::seedRandom((wanted - 2531011u) * inverse);
}

}  // namespace CombatTest
