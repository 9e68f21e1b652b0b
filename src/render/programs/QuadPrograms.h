#pragma once
// The programs of the queue's 2D quads ("tolm_2d.fx", 4 variants) and 3D quads
// ("tolm_quad3d.fx", 64 variants). apply returns whether the variant is ready and the blend
// mode valid; on false the caller skips the draw.
#include <cstdint>

#include "render/materials/MaterialFrame.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm_render {

class IRenderTexture;

// Quad flags that select 3D quad variants.
enum QuadFlag : int32_t {
    kQuadLit = 0x2,        // lit through the light buffer
    kQuadAlphaTest = 0x8,  // alpha-tested (drawn with the solid quads)
    kQuadBillboard = 0x10,
};

// Variant = (texture 1 ? 1 : 0) | (mode 6 ? 2 : 0).
[[nodiscard]] int quad2DVariant(bool secondTexture, int32_t mode);
// Variant = (texture 1 ? 1 : 0) | (lit ? 2 : 0) | (alpha test ? 4 : 0) | (depth pass ? 8 : 0) |
// (billboard ? 16 : 0). Bit 5 (particle pass) is only requested ahead of use.
[[nodiscard]] int quad3DVariant(bool secondTexture, int32_t quadFlags, bool depthPass);

class Quad2DProgramSet {
public:
    explicit Quad2DProgramSet(ShaderVariantDesc& variants) : variants_(variants) {}
    // Textures clamped (texture 1 with a border), blending from the blend table by mode.
    [[nodiscard]] bool apply(IRenderTexture* texture0, IRenderTexture* texture1, int32_t mode);

private:
    ShaderVariantDesc& variants_;
};

class Quad3DProgramSet {
public:
    explicit Quad3DProgramSet(ShaderVariantDesc& variants) : variants_(variants) {}
    // width, height: the target's size. Alpha test off; blending from the blend table.
    [[nodiscard]] bool apply(const MaterialFrame& frame, IRenderTexture* texture0, IRenderTexture* texture1,
                             float width, float height, int32_t blendMode, int32_t quadFlags, bool depthPass);

private:
    ShaderVariantDesc& variants_;
};

}  // namespace Tolm_render
