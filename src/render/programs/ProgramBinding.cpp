/*
 * Turns texture and bone records into device bindings on the caller's program; a null or foreign
 * texture ends as a null device texture, and an empty palette uploads nothing.
 */
#include "render/programs/ProgramBinding.h"

#include <algorithm>

#include "render/RenderTexture.h"

namespace Tolm_render {

Tolm::Gpu::BaseTexture* deviceTextureOf(IRenderTexture* texture, bool* srgb) {
    *srgb = false;
    auto* renderTexture = dynamic_cast<RenderTexture*>(texture);
    if (renderTexture == nullptr) return nullptr;
    *srgb = (renderTexture->flags() & kTextureGammaCoded) != 0;
    return renderTexture->deviceTexture();
}

void bindMaterialTexture(const ShaderProgram& program, int binding, const MaterialParam& value, float seconds) {
    bool srgb = false;
    Tolm::Gpu::BaseTexture* texture = deviceTextureOf(value.texture.current(seconds), &srgb);
    program.setTexture(binding, texture, srgb, kFilterLinear, kAddressWrap);
}

void bindBonePalette(const ShaderProgram& program, int bonesMatrixBinding, const BonePalette* bones) {
    if (bones == nullptr || bones->bones == nullptr || bones->boneCount <= 0) return;
    // Three constants per bone: a palette of 40 bones is cut to 32 and uploads 96 constants, so a
    // longer palette loses its tail instead of running past the limit.
    const int count = std::min(bones->boneCount, kMaxShaderBones);
    program.setConstants(bonesMatrixBinding, bones->bones[0].data(), count * 3);
}

}  // namespace Tolm_render
