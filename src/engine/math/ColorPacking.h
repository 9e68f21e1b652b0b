#pragma once
// Packing of float colours into the 32-bit ARGB words that vertex colour streams and the
// pipeline's draw helpers use; the model loader packs vertex colours the same way.
#include <cstdint>

namespace Tolm {

// One component: clamped to 0..1, scaled by 255 and truncated. NaN counts as 0.
inline std::uint32_t packColorComponent(float value) {
    if (!(value > 0.0f)) return 0;
    if (value > 1.0f) value = 1.0f;
    return static_cast<std::uint32_t>(value * 255.0f);
}

// a << 24 | r << 16 | g << 8 | b, each component packed as above.
inline std::uint32_t packColor(float r, float g, float b, float a) {
    return packColorComponent(a) << 24 | packColorComponent(r) << 16 | packColorComponent(g) << 8 |
           packColorComponent(b);
}

}  // namespace Tolm
