#pragma once
// Conversion between 32-bit floats and 16-bit half floats (1 sign, 5 exponent, 10 mantissa
// bits), rounding to nearest even. Values too large for a half become infinity, NaN stays
// NaN, values too small become half denormals or signed zero.
#include <cstddef>
#include <cstdint>

namespace Tolm_render {

uint16_t floatToHalf(float value);
float halfToFloat(uint16_t half);

// Converts count values; the arrays may not overlap.
void floatToHalfArray(uint16_t* out, const float* in, size_t count);
void halfToFloatArray(float* out, const uint16_t* in, size_t count);

}  // namespace Tolm_render
