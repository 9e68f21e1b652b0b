#pragma once
// Float to int conversion for numbers that come from data files and arithmetic on them, where
// a plain cast is undefined once the value leaves the int range.
#include <cstdint>
#include <limits>

namespace Tolm {

// Truncation toward zero that saturates: NaN gives 0, values at or beyond the int32 range give
// its limits. A float argument converts to double exactly.
constexpr int32_t saturatingInt(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A millisecond timer one 10 ms tick further down. Times from files run down to the lowest
// int (minus millions of seconds); a plain step past it would wrap to the highest, and a timer
// that should run out at once would run for months. It stops there instead.
constexpr int32_t oneTickLess(int32_t ms) { return saturatingInt(static_cast<double>(ms) - 10.0); }

}  // namespace Tolm
