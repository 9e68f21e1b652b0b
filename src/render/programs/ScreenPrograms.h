#pragma once
// The pipeline's full-screen and debug programs: the deferred resolve of the colour pass
// ("SimpleDeferred.fx", 8 variants), the depth-and-normal downsample, fat debug lines and the
// two HDR conversions. Each apply returns whether its program is ready; on false nothing is
// bound and the caller skips the draw.
#include "render/materials/MaterialFrame.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm::Gpu {
class BaseTexture;
}

namespace Tolm_render {

// Variant = (distance fog ? 4 : 0) | (fog map ? 2 : 0) | (ambient ? 1 : 0).
[[nodiscard]] int simpleDeferredVariant(const MaterialFrame& frame);

class SimpleDeferredProgramSet {
public:
    explicit SimpleDeferredProgramSet(ShaderVariantDesc& variants) : variants_(variants) {}
    // Reads the screen copy, depth, light and normal buffers of the frame; ScreenSize is the
    // frame's target size.
    [[nodiscard]] bool apply(const MaterialFrame& frame);

private:
    ShaderVariantDesc& variants_;
};

// "Utils/DownZN.fx": depth (point) and normal (linear) textures, the depth range, view and
// ambient-occlusion values; fullWidth and fullHeight are the full-size target's.
[[nodiscard]] bool applyDownsampleProgram(const MaterialFrame& frame, Tolm::Gpu::BaseTexture* depth,
                                          Tolm::Gpu::BaseTexture* normal, const float aoValues[4], float fullWidth,
                                          float fullHeight);
// "Utils/FatLine.fx": view, view-projection and projection.
[[nodiscard]] bool applyFatLineProgram(const MaterialFrame& frame);

// The two HDR conversions of "Effects/HDROps.fx" (parameters "TexSrc", "TexHDRConfig"), made
// on first use and kept until exit.
ShaderProgramDesc& ldrToHdrProgram();
ShaderProgramDesc& hdrToLdrProgram();

}  // namespace Tolm_render
