#pragma once
// Rates, speeds and factors from data files that the code steps with or divides by. A usable
// one is above 0 and finite; a file can give 0, a number below 0, NaN or an infinity.
#include <cmath>

namespace Tolm {

inline bool positiveFinite(float value) { return value > 0.0f && std::isfinite(value); }

// The value when it is usable, otherwise the fallback.
inline float positiveFiniteOr(float value, float fallback) { return positiveFinite(value) ? value : fallback; }

}  // namespace Tolm
