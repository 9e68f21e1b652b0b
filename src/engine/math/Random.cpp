/*
 * Advances one shared atomic state per draw and returns part of it as an integer or scaled to a
 * float range.
 */
#include "engine/math/Random.h"

#include <atomic>
#include <cmath>

namespace Tolm {

namespace {
std::atomic<uint32_t> randomState{1};

uint32_t nextState(uint32_t state) { return state * 214013u + 2531011u; }
}  // namespace

void seedRandom(uint32_t seed) { randomState.store(seed, std::memory_order_relaxed); }

int randomInt() {
    uint32_t state = randomState.load(std::memory_order_relaxed);
    // A failed exchange reloads state, so the step is recomputed from the newest value and two
    // threads never consume the same step.
    while (!randomState.compare_exchange_weak(state, nextState(state), std::memory_order_relaxed)) {
    }
    return static_cast<int>((nextState(state) >> 16) & 0x7FFFu);
}

float randomRange(float a, float b) {
    const float r = static_cast<float>(randomInt()) / 32767.0f;
    // The range runs upward from a whatever the order of the arguments: (5, 3) gives 5 to 7.
    return a + r * std::fabs(b - a);
}

}  // namespace Tolm
