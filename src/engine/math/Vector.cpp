#include "engine/math/Vector.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

namespace Tolm {

float Vec3::length() const { return std::sqrt(lengthSquared()); }

float Vec3::normalize() {
    const float len = length();
    if (len > 0.000001f) {
        x /= len;
        y /= len;
        z /= len;
        return len;
    }
    return 0.0f;
}

float fastInverseSqrt(float x) {
    // The shift is on the signed bit pattern, as the original integer trick does.
    const int32_t bits = std::bit_cast<int32_t>(x);
    float y = std::bit_cast<float>(0x5F3759DF - (bits >> 1));
    y = y * (1.5f - 0.5f * x * y * y);
    return y;
}

float fastSqrt(float x) { return 1.0f / fastInverseSqrt(x); }

int toByte(float v) {
    if (v > 1.0f) v = 1.0f;
    const float scaled = v * 255.0f;
    // Huge negative values and NaN have no int value; give what the x86 truncation gives
    // (INT_MIN) instead of leaving the conversion undefined.
    if (!(scaled > -2147483648.0f)) return INT_MIN;
    return static_cast<int>(scaled);
}

void perpendicularBasis(const Vec3& n, Vec3& p, Vec3& q) {
    if (std::fabs(n.z) > 0.70710678f) {
        const float a = n.y * n.y + n.z * n.z;
        const float k = fastInverseSqrt(a);
        p = {0.0f, -n.z * k, n.y * k};
        q = {a * k, -n.x * p.z, n.x * p.y};
    } else {
        const float a = n.x * n.x + n.y * n.y;
        const float k = fastInverseSqrt(a);
        p = {-n.y * k, n.x * k, 0.0f};
        q = {-n.z * n.x * k, n.z * p.x, a * k};
    }
}

}  // namespace Tolm
