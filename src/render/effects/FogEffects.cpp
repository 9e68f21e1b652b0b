/*
 * Two effects that feed the deferred frame's atmosphere. At the start of a frame both copy their
 * parameters into the queue's settings. The fog effect also has a draw step: with the volume on,
 * it fits its own target to the frame, publishes it in the frame targets and fills it with one
 * quad that reads the pipeline's depth texture. The constants for that quad come from the queue's
 * camera and from a free function that works out the height term.
 */
#include "render/effects/FogEffects.h"

#include <cmath>

#include "render/DX9Context.h"
#include "render/RenderTarget.h"
#include "render/effects/EffectPasses.h"
#include "render/pipeline/FramePipeline.h"
#include "render/programs/EffectPrograms.h"
#include "render/programs/ProgramBinding.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

enum FogBinding : int { kCameraPos = 0, kViewMatrix, kProjMatrix, kNearFarZRange, kTexDepth, kScreenSize, kFogParams };

}  // namespace

FXAmbient::FXAmbient() : RenderEffect("Ambient") {
    addColorParam("color", color);
    addFloatParam("vtx_amb_mul", &vertexAmbientMultiplier, 0.0f, 1.0f, 0.05f);
}

void FXAmbient::beginFrame(RenderQueue& queue, FrameTargets&) {
    QueueFrameSettings& settings = queue.settings();
    settings.ambient[0] = color[0];
    settings.ambient[1] = color[1];
    settings.ambient[2] = color[2];
    // The fourth component carries the vertex multiplier beside the colour, so one four-float
    // setting holds both.
    settings.ambient[3] = vertexAmbientMultiplier;
    settings.ambientPass = 1;
}

FXFog::FXFog() : RenderEffect("Fog") {
    addColorParam("color", color);
    addBoolParam("distance.enabled", &distanceEnabled);
    addFloatParam("distance.near", &distanceNear, 0.0f, 10000.0f, 1.0f);
    addFloatParam("distance.far", &distanceFar, 1.0f, 10000.0f, 1.0f);
    addFloatParam("distance.max_amount", &distanceMaxAmount, 0.0f, 1.0f, 0.01f);
    addBoolParam("volume.enabled", &volumeEnabled);
    addFloatParam("volume.atmosphere_scale", &atmosphereScale, 0.0f, 1.0f, 0.005f);
    addFloatParam("volume.fog_density", &fogDensity, 0.0f, 1.0f, 0.005f);
    addFloatParam("volume.density_offset", &densityOffset, 0.0f, 1.0f, 0.005f);
    VolumetricFogProgram.preload();
}

// The target is made on the first volumetric draw, so the pointer may still be null here, which
// delete accepts.
FXFog::~FXFog() { delete fogTarget_; }

// The colour and distances are handed over even while both kinds of fog are off; the two 0 or 1
// flags tell whether they count.
void FXFog::beginFrame(RenderQueue& queue, FrameTargets&) {
    QueueFrameSettings& settings = queue.settings();
    settings.fogColor[0] = color[0];
    settings.fogColor[1] = color[1];
    settings.fogColor[2] = color[2];
    settings.distanceFog = distanceEnabled ? 1 : 0;
    settings.distanceFogStart = distanceNear;
    settings.distanceFogEnd = distanceFar;
    settings.distanceFogMaximum = distanceMaxAmount;
    settings.fogMap = volumeEnabled ? 1 : 0;
}

// Dividing by ln 2 changes the base of an exponent, as e^x = 2^(x / ln 2). With scale 0.5 and
// density 0.015 the second value is about 0.0216 at height 0 and 0.00015 at height 10, so it
// shrinks as the camera climbs.
void volumetricFogParams(float atmosphereScale, float density, float offset, float cameraHeight, float out[4]) {
    out[0] = atmosphereScale;
    // Without density the term is 0 however deep the camera, where e^(-a z) alone overflows.
    out[1] = density != 0.0f ? std::exp(-atmosphereScale * cameraHeight) * density / std::log(2.0f) : 0.0f;
    out[2] = density;
    out[3] = offset;
}

void FXFog::drawVolumetricFog(RenderQueue& queue, FrameTargets& targets) {
    if (!volumeEnabled || framePipeline == nullptr || dx9Context == nullptr) return;
    const int32_t width = targets.width, height = targets.height;
    (void)ensureTarget(fogTarget_, width, height, Gpu::Format::A8R8G8B8, "Fog");
    targets.fog = fogTarget_;

    dx9Context->setBlend(BlendState{});
    dx9Context->setRenderTargets(targets.depth != nullptr ? targets.depth->surface() : nullptr, fogTarget_->surface(),
                                 nullptr, nullptr, nullptr, false);
    const ViewRect& view = framePipeline->sceneViewport();
    dx9Context->setViewport({view.x0, view.y0, view.x1, view.y1}, 0.0f, 1.0f);
    // With depth test and depth writes off, the quad's own depth of 0.5 rejects no pixel and
    // leaves the bound depth surface as it was.
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setDepthWrite(false);
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                           Gpu::StencilOp::Keep, 0xFF);
    dx9Context->setCullMode(kCullNone);
    dx9Context->setColorWriteMask(15);

    ShaderProgram* program = VolumetricFogProgram.get();
    if (program != nullptr && program->isReady()) {
        program->apply();
        const RenderCamera& camera = queue.camera();
        const Tolm::Vec3& eye = camera.frustum.position;
        const float cameraPos[4] = {eye.x, eye.y, eye.z, 1.0f};
        const float zNear = camera.frustum.zNear, zFar = camera.frustum.zFar;
        // For a projected depth d from 0 to 1, view depth is n f / (f + d (n - f)), which needs
        // just these terms. Near 1 and far 100 give (1, 100, 100, -99): d = 0 yields 1 and d = 1
        // yields 100.
        const float range[4] = {zNear, zFar, zNear * zFar, zNear - zFar};
        const float screen[4] = {static_cast<float>(width), static_cast<float>(height), 1.0f / width, 1.0f / height};
        float fog[4];
        // Height is the camera's world z, so the fog thins along that axis.
        volumetricFogParams(atmosphereScale, fogDensity, densityOffset, eye.z, fog);
        program->setConstants(kCameraPos, cameraPos, 1);
        program->setConstants(kViewMatrix, camera.view.data(), 3);
        program->setConstants(kProjMatrix, camera.depthProjection.data(), 4);
        program->setConstants(kNearFarZRange, range, 1);
        program->setTexture(kTexDepth, framePipeline->depthTexture(), false, kFilterLinear, kAddressClamp);
        program->setConstants(kScreenSize, screen, 1);
        program->setConstants(kFogParams, fog, 1);
        (void)dx9Context->device()->beginScene();
        drawFullScreenDepthQuad(0.5f);
        (void)dx9Context->device()->endScene();
    }
    framePipeline->debugShowTarget(1, fogTarget_, 1.0f, "FOG");
}

}  // namespace Tolm_render
