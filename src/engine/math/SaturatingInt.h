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

}  // namespace Tolm
