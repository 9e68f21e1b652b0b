#pragma once
// Small binding helpers the built-in program sets share.
#include "render/IRenderTexture.h"
#include "render/queue/QueueRecords.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm::Gpu {
class BaseTexture;
}

namespace Tolm_render {

// The device texture of a render texture (null for null or another kind); srgb receives
// whether it is bound with sRGB reading.
Tolm::Gpu::BaseTexture* deviceTextureOf(IRenderTexture* texture, bool* srgb);

// Binds the texture of a material texture value at the given time, linear and wrapped.
void bindMaterialTexture(const ShaderProgram& program, int binding, const MaterialParam& value, float seconds);

// Uploads a bone palette's matrices (3 rows each, at most kMaxShaderBones) to the binding.
inline constexpr int kMaxShaderBones = 32;
void bindBonePalette(const ShaderProgram& program, int bonesMatrixBinding, const BonePalette* bones);

}  // namespace Tolm_render
