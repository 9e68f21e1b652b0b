#pragma once
// The blend modes of 2D and 3D quads: 0 off; 1 alpha; 2 additive alpha; 3 multiply; 4 double
// multiply; 5 premultiplied alpha; 6 off (for 2D quads, the distortion program).
#include <cstdint>

#include "render/DX9Context.h"

namespace Tolm_render {

inline constexpr int32_t kQuadBlendModeCount = 7;

// The blending of a mode; false (logged once) for a mode outside 0..6, which the caller does
// not draw: the 2D pass takes a record's flags as its mode unchecked.
[[nodiscard]] bool quadBlendState(int32_t mode, BlendState& out);

}  // namespace Tolm_render
