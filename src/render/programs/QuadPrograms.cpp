/*
 * Picks the shader variant for a 2D or 3D quad and binds what it reads. Both apply methods resolve
 * the blend mode first and the variant second, and return false before changing device state if
 * either fails. The 2D path binds its inputs on each call, while the 3D path uploads frame values
 * only when its program is not the current one. A changed frame or target size therefore reaches a
 * 3D program only after it has stopped being current.
 */
#include "render/programs/QuadPrograms.h"

#include "render/DX9Context.h"
#include "render/programs/BlendTable.h"
#include "render/programs/FrameValues.h"
#include "render/programs/ProgramBinding.h"

namespace Tolm_render {

namespace {

enum Quad2DBinding : int { k2Tex0 = 0, k2Tex1 = 1 };

enum Quad3DBinding : int {
    k3Tex0 = 0,
    k3Tex1 = 1,
    k3WorldViewProjMatrix = 2,
    k3CameraPos = 3,
    k3ViewMatrix = 4,
    k3NearFarZRange = 5,
    k3TexLightBuffer = 6,
    k3TexDepth = 7,
    k3TexHDRConfig = 8,
    k3TexFog = 9,
    k3TexAmbientMap = 10,
    k3VFogColor = 11,
    k3VFogParams = 12,
    k3ScreenSize = 13,
    k3AmbientParams = 14,
};

// The sRGB switch comes from the texture's own flags, so callers choose only the addressing.
void bindQuadTexture(const ShaderProgram& program, int binding, IRenderTexture* texture, int address) {
    bool srgb = false;
    Tolm::Gpu::BaseTexture* device = deviceTextureOf(texture, &srgb);
    program.setTexture(binding, device, srgb, kFilterLinear, address);
}

}  // namespace

int quad2DVariant(bool secondTexture, int32_t mode) { return (secondTexture ? 1 : 0) | (mode == 6 ? 2 : 0); }

int quad3DVariant(bool secondTexture, int32_t quadFlags, bool depthPass) {
    // The quad flags cannot be ORed in directly, because alpha test is 0x8 in the flags but 4
    // here, where 8 means the depth pass. A lit billboard with a second texture in the colour pass
    // gives 1 | 2 | 16 = 19.
    return (secondTexture ? 1 : 0) | ((quadFlags & kQuadLit) ? 2 : 0) | ((quadFlags & kQuadAlphaTest) ? 4 : 0) |
           (depthPass ? 8 : 0) | ((quadFlags & kQuadBillboard) ? 16 : 0);
}

bool Quad2DProgramSet::apply(IRenderTexture* texture0, IRenderTexture* texture1, int32_t mode) {
    BlendState blend;
    if (!quadBlendState(mode, blend)) return false;
    ShaderProgram* program = variants_.get(quad2DVariant(texture1 != nullptr, mode));
    if (program == nullptr || !program->isReady()) return false;
    program->apply();
    if (texture0 != nullptr) bindQuadTexture(*program, k2Tex0, texture0, kAddressClamp);
    // The same null test chose the variant, so this binding is filled exactly when the variant has
    // a second texture.
    if (texture1 != nullptr) bindQuadTexture(*program, k2Tex1, texture1, kAddressBorder);
    if (dx9Context != nullptr) dx9Context->setBlend(blend);
    return true;
}

bool Quad3DProgramSet::apply(const MaterialFrame& frame, IRenderTexture* texture0, IRenderTexture* texture1,
                             float width, float height, int32_t blendMode, int32_t quadFlags, bool depthPass) {
    BlendState blend;
    if (!quadBlendState(blendMode, blend)) return false;
    ShaderProgram* program = variants_.get(quad3DVariant(texture1 != nullptr, quadFlags, depthPass));
    if (program == nullptr || !program->isReady()) return false;
    // Set on each call, outside the block below, because the blend mode is not part of the
    // variant: two quads in a row can share a program and still blend differently.
    if (dx9Context != nullptr) {
        dx9Context->setBlend(blend);
        dx9Context->setAlphaTest(AlphaTestState{});
    }
    if (!program->isCurrent()) {
        program->apply();
        program->setConstants(k3ViewMatrix, frame.viewMatrix, 3);
        // The view-projection matrix goes in with no world matrix, so corners have to arrive in
        // world space.
        program->setConstants(k3WorldViewProjMatrix, frame.viewProjMatrix, 4);
        const float camera[4] = {frame.cameraPosition[0], frame.cameraPosition[1], frame.cameraPosition[2], 1.0f};
        program->setConstants(k3CameraPos, camera, 1);
        float range[4];
        depthRange(frame, range);
        program->setConstants(k3NearFarZRange, range, 1);
        program->setTexture(k3TexLightBuffer, frame.lightBuffer, false, kFilterLinear, kAddressClamp);
        program->setTexture(k3TexDepth, frame.depthTexture, false, kFilterPoint, kAddressClamp);
        if (frame.hdrConfig != nullptr)
            program->setTexture(k3TexHDRConfig, frame.hdrConfig, false, kFilterPoint, kAddressClamp);
        if (frame.ambient) {
            program->setTexture(k3TexAmbientMap, frame.ambientMap, false, kFilterLinear, kAddressClamp);
            program->setConstants(k3AmbientParams, frame.ambientParams, 1);
        }
        const float fogColor[4] = {frame.fogColor[0], frame.fogColor[1], frame.fogColor[2], 1.0f};
        program->setConstants(k3VFogColor, fogColor, 1);
        if (frame.fogMap && frame.fogTexture != nullptr)
            program->setTexture(k3TexFog, frame.fogTexture, false, kFilterLinear, kAddressClamp);
        if (frame.distanceFog) {
            float fog[4];
            distanceFogParams(frame, fog);
            program->setConstants(k3VFogParams, fog, 1);
        }
        float screen[4];
        screenSize(width, height, screen);
        program->setConstants(k3ScreenSize, screen, 1);
    }
    // Quads that share a program differ in their textures, so both slots are rebound each time; a
    // null texture replaces the previous quad's.
    bindQuadTexture(*program, k3Tex0, texture0, kAddressBorder);
    bindQuadTexture(*program, k3Tex1, texture1, kAddressBorder);
    return true;
}

}  // namespace Tolm_render
