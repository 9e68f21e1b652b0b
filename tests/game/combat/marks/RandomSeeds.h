#pragma once
// Seeds that make the next random draw come out as wanted, to reach the ends of a draw.
#include <cstdint>

namespace CombatTest {

// Seeds the generator so that the next randomInt() returns value (0 to 32,767).
void seedForNext(int value);

}  // namespace CombatTest
