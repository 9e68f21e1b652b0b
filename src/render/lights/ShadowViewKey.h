#pragma once
// What one shadow view's depths are drawn from, written out as a list of words: the view and
// its cell, the device's loss count and the shader generation, and for each caster in drawing
// order its mesh build, part, program variant, culling, placement and whatever its variant
// reads (the bones of a skinned mesh, the alpha-tested texture and reference, the sway and the
// time). Two equal keys draw the same depths, so a kept cell whose key equals the key of this
// frame's view already holds what drawing it again would give (KeptShadowCells).
//
// Device thread only.
#include <cstdint>
#include <vector>

#include "render/lights/ShadowMaps.h"

namespace Tolm_render {

struct RenderCamera;
struct ScreenRect;

// Fills key. False when a caster draws from something a key cannot name (a texture that is
// drawn to as a target, constants the caster's variant reads but the draw would not write): the
// view is then drawn every time.
[[nodiscard]] bool shadowViewKey(const ShadowCasterBuckets& casters, const RenderCamera& camera, const ScreenRect& cell,
                                 int directionFlag, const float time[4], std::vector<uint32_t>& key);

}  // namespace Tolm_render
