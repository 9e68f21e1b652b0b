/*
 * Binds the programs for the deferred resolve, the depth-and-normal downsample and the fat lines,
 * and supplies the descriptors of the two HDR conversions. The apply functions share one path:
 * find the program, stop if it is not ready, make it current, then upload values derived from the
 * frame. They upload on each call without asking whether the program is already current. The HDR
 * functions apply nothing and leave that to their caller.
 */
#include "render/programs/ScreenPrograms.h"

#include "render/DX9Context.h"
#include "render/programs/FrameValues.h"
#include "render/shaders/BuiltinPrograms.h"

namespace Tolm_render {

namespace {

enum DeferredBinding : int {
    kDNearFarZRange = 0,
    kDProjMatrix = 1,
    kDViewMatrix = 2,
    kDTexLightBuffer = 3,
    kDTexNormal = 4,
    kDTexHDRConfig = 5,
    kDTexFog = 6,
    kDVFogColor = 7,
    kDVFogParams = 8,
    kDTexDepth = 9,
    kDScreenSize = 10,
    kDTexAmbientMap = 11,
    kDAmbientParams = 12,
    kDTexDiffuse = 13,
};

enum DownsampleBinding : int { kZTexZ = 0, kZTexN = 1, kZZInfo = 2, kZScreenSize = 3, kZViewMatrix = 4, kZAOInfo = 5 };
enum FatLineBinding : int { kFWorldViewProjMatrix = 0, kFViewMatrix = 1, kFProjMatrix = 2 };

// The ready program of a descriptor, applied; null when it is not ready.
ShaderProgram* readyProgram(ShaderProgramDesc* desc) {
    // A null descriptor, a null program and one that is not ready all end as null, so callers need
    // a single test. On success the program is already current and can take values at once.
    ShaderProgram* program = desc != nullptr ? desc->get() : nullptr;
    if (program == nullptr || !program->isReady()) return nullptr;
    program->apply();
    return program;
}

std::span<const char* const> hdrParamNames() {
    // A failed lookup gives an empty list rather than an error. Both HDR programs use the names of
    // this one record.
    const BuiltinProgram* record = findBuiltinProgram("Effects/HDROps.fx", "PShaderLDRToHDR");
    return record != nullptr ? record->paramNames : std::span<const char* const>{};
}

}  // namespace

int simpleDeferredVariant(const MaterialFrame& frame) {
    // Distance fog and ambient without a fog map give 4 | 0 | 1 = 5.
    return (frame.distanceFog ? 4 : 0) | (frame.fogMap ? 2 : 0) | (frame.ambient ? 1 : 0);
}

bool SimpleDeferredProgramSet::apply(const MaterialFrame& frame) {
    ShaderProgram* program = variants_.get(simpleDeferredVariant(frame));
    if (program == nullptr || !program->isReady()) return false;
    program->apply();
    float range[4];
    depthRange(frame, range);
    program->setConstants(kDNearFarZRange, range, 1);
    program->setConstants(kDViewMatrix, frame.viewMatrix, 3);
    program->setConstants(kDProjMatrix, frame.projMatrix, 4);
    // Point filtering hands over stored texels unblended; averaging depths or normals across an
    // edge would give a value that belongs to neither surface.
    program->setTexture(kDTexDiffuse, frame.screenCopy, false, kFilterPoint, kAddressClamp);
    program->setTexture(kDTexDepth, frame.depthTexture, false, kFilterPoint, kAddressClamp);
    program->setTexture(kDTexLightBuffer, frame.lightBuffer, false, kFilterPoint, kAddressClamp);
    program->setTexture(kDTexNormal, frame.normalBuffer, false, kFilterPoint, kAddressClamp);
    if (frame.hdrConfig != nullptr) program->setTexture(kDTexHDRConfig, frame.hdrConfig, false, kFilterPoint, kAddressClamp);
    if (frame.ambient) program->setTexture(kDTexAmbientMap, frame.ambientMap, false, kFilterLinear, kAddressClamp);
    program->setConstants(kDAmbientParams, frame.ambientParams, 1);
    // A constant is four floats wide, so the three-part colour is padded with 1.
    const float fogColor[4] = {frame.fogColor[0], frame.fogColor[1], frame.fogColor[2], 1.0f};
    program->setConstants(kDVFogColor, fogColor, 1);
    if (frame.fogMap && frame.fogTexture != nullptr)
        program->setTexture(kDTexFog, frame.fogTexture, false, kFilterLinear, kAddressClamp);
    // This flag also set bit 4 of the variant, so the parameters are uploaded just for variants
    // chosen with distance fog.
    if (frame.distanceFog) {
        float fog[4];
        distanceFogParams(frame, fog);
        program->setConstants(kDVFogParams, fog, 1);
    }
    float screen[4];
    screenSize(frame.targetWidth, frame.targetHeight, screen);
    program->setConstants(kDScreenSize, screen, 1);
    return true;
}

bool applyDownsampleProgram(const MaterialFrame& frame, Tolm::Gpu::BaseTexture* depth, Tolm::Gpu::BaseTexture* normal,
                            const float aoValues[4], float fullWidth, float fullHeight) {
    // Without a device context the descriptor is null, which readyProgram turns into the same
    // false result as a program that is not ready.
    ShaderProgram* program =
        readyProgram(dx9Context != nullptr ? dx9Context->programs().depthNormalDownsample.get() : nullptr);
    if (program == nullptr) return false;
    program->setTexture(kZTexZ, depth, false, kFilterPoint, kAddressClamp);
    program->setTexture(kZTexN, normal, false, kFilterLinear, kAddressClamp);
    float range[4];
    depthRange(frame, range);
    program->setConstants(kZZInfo, range, 1);
    program->setConstants(kZViewMatrix, frame.viewMatrix, 3);
    program->setConstants(kZAOInfo, aoValues, 1);
    float screen[4];
    screenSize(fullWidth, fullHeight, screen);
    program->setConstants(kZScreenSize, screen, 1);
    return true;
}

bool applyFatLineProgram(const MaterialFrame& frame) {
    ShaderProgram* program = readyProgram(dx9Context != nullptr ? dx9Context->programs().fatLine.get() : nullptr);
    if (program == nullptr) return false;
    // The view matrix is uploaded as three rows, the two projections as four.
    program->setConstants(kFViewMatrix, frame.viewMatrix, 3);
    program->setConstants(kFWorldViewProjMatrix, frame.viewProjMatrix, 4);
    program->setConstants(kFProjMatrix, frame.projMatrix, 4);
    return true;
}

ShaderProgramDesc& ldrToHdrProgram() {
    // Built on the first call, so the parameter names are looked up then and the result, even an
    // empty list, is kept for the rest of the run.
    static ShaderProgramDesc program("Effects/HDROps.fx", "VShader", "PShaderLDRToHDR", hdrParamNames());
    return program;
}

ShaderProgramDesc& hdrToLdrProgram() {
    static ShaderProgramDesc program("Effects/HDROps.fx", "VShader", "PShaderHDRToLDR", hdrParamNames());
    return program;
}

}  // namespace Tolm_render
