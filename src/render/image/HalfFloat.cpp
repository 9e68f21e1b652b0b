/*
 * Converts by taking the raw bits apart with integer arithmetic, so the rounding does not depend
 * on the floating-point mode. Both directions move the exponent between the biases 127 and 15 and
 * shift the mantissa by 13 bits, with separate paths for denormals, infinity and NaN.
 */
#include "render/image/HalfFloat.h"

#include <cstring>

namespace Tolm_render {

uint16_t floatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    uint32_t mantissa = bits & 0x7FFFFFu;

    if (exponent == 0xFF) {  // infinity or NaN; keep NaN a NaN
        // The bit 0x200 keeps the mantissa nonzero when a NaN's set bits all lie in the 13 that
        // are dropped; without it the result would be infinity.
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0u));
    }
    const int halfExponent = static_cast<int>(exponent) - 127 + 15;
    if (halfExponent >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
    if (halfExponent <= 0) {
        // Below 2^-25, half the smallest denormal, everything rounds to a signed zero.
        if (halfExponent < -10) return static_cast<uint16_t>(sign);
        // Denormal: shift the mantissa with its implicit bit into place, rounding to even.
        mantissa |= 0x800000u;
        // For 2^-24 halfExponent is -9 and the shift 23, so 0x800000 becomes 1, the smallest half.
        const int shift = 14 - halfExponent;
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1u);
        const uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u))) ++half;
        return static_cast<uint16_t>(sign | half);
    }
    uint32_t half = (static_cast<uint32_t>(halfExponent) << 10) | (mantissa >> 13);
    // For 65520, half is 0x7BFF and rest exactly 0x1000: a tie on an odd value, which rounds up to
    // 0x7C00, infinity.
    const uint32_t rest = mantissa & 0x1FFFu;
    // A carry out of the mantissa moves into the exponent, which is the right result
    // (and gives infinity past the largest half).
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u))) ++half;
    return static_cast<uint16_t>(sign | half);
}

float halfToFloat(uint16_t half) {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0x1F) {
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {  // denormal: normalise
            // Counts the shifts after the first. Half 0x0001 needs ten, so e ends at 9 and the
            // exponent field is 103, which is 2^-24.
            int e = -1;
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            bits = sign | (static_cast<uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
        }
    } else {
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void floatToHalfArray(uint16_t* out, const float* in, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = floatToHalf(in[i]);
}

void halfToFloatArray(float* out, const uint16_t* in, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = halfToFloat(in[i]);
}

}  // namespace Tolm_render
