/*
 * Darkens the ambient light where nearby geometry blocks it, working at half size and reusing the
 * previous frame's result. beginFrame has to run first: it sizes the targets, publishes the depth
 * target for the pipeline to fill and stores the range constants in the queue settings. render
 * then draws the occlusion from that depth and from the previous occlusion and depth pair,
 * multiplies a blurred version into the ambient target, and swaps the pairs so that this frame
 * becomes the next one's history. Serial numbers of the textures tell whether that history is
 * still valid.
 */
#include "render/effects/FXSSAO.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Random.h"
#include "render/DX9Context.h"
#include "render/RenderTarget.h"
#include "render/effects/EffectPasses.h"
#include "render/pipeline/FramePipeline.h"
#include "render/pipeline/FrameTargets.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/EffectPrograms.h"
#include "render/programs/FrameValues.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

// Binding indices for setTexture and setConstants in one numbering; an entry's position is its
// value, so the order matters.
enum AOBinding : int {
    kAOCameraPos = 0,
    kAOViewMatrix,
    kAOProjMatrix,
    kAOOldViewProj,
    kAOCacheSequence,
    kAOParams,
    kAONearFarZRange,
    kAOTexDepth,
    kAOTexNormal,
    kAOTexOldAO,
    kAOTexOldDepth,
    kAOScreenSize,
    kAOTexRandomVectors,
    kAOViewport,
    kAOInfo
};
enum AOBlurBinding : int { kBlurScreenSize = 0, kBlurTexIn, kBlurTexDepth, kBlurNearFarZRange, kBlurAOInfo };

// Engine blend codes: operation 0 ADD; factor 0 ZERO, 6 DST_COLOR.
constexpr BlendState kMultiply{true, 0, 6, 0, 6, 0};

// Binds the target as the only one, because clear acts on whatever is bound. The caller must bind
// its own target again afterwards.
void clearTarget(RenderTarget* target, uint32_t color) {
    dx9Context->setRenderTargets(nullptr, target->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, false, false, color, 1.0f, 0);
}

}  // namespace

FXSSAO::FXSSAO(int (*random)()) : RenderEffect("SSAO"), random_(random != nullptr ? random : &Tolm::randomInt) {
    addFloatParam("power", &power, 0.0f, 1.0f, 0.05f);
    addFloatParam("scale", &scale, 0.1f, 10.0f, 0.1f);
    addFloatParam("blend", &blend, 0.1f, 0.95f, 0.05f);
    addIntParam("quality", &quality, 0, 9);
    addFloatParam("range", &range, 0.0f, 10000.0f, 10.0f);
    // Preloading (when it is on): the blur, the occlusion variants and the depth packing.
    AOBlurProgram.preload();
    AOProgramSet.requestAll();
    AOProgramSet.finishPreload();
    // The effect can be built before a device context exists; this preload is then left out.
    if (dx9Context != nullptr && dx9Context->programs().depthNormalDownsample != nullptr)
        dx9Context->programs().depthNormalDownsample->preload();
}

FXSSAO::~FXSSAO() { releaseTargets(); }

// A setting outside the table picks the nearest variant: -1 gives 0, and a value past the end
// gives the last one.
int FXSSAO::variantOf(int32_t quality) { return std::clamp(quality, 0, kAOVariantCount - 1); }

void FXSSAO::aoInformation(float range, float out[4]) {
    // Below 1 (or NaN) the reciprocal would blow up the packing.
    const float r = range >= 1.0f ? range : 1.0f;
    // For a range of 510 this gives (510, 2, 1/510, 0).
    out[0] = r;
    out[1] = r / 255.0f;
    out[2] = 1.0f / r;
    out[3] = 0.0f;
}

void FXSSAO::releaseTargets() {
    for (RenderTarget** target : {&occlusion_, &previousOcclusion_, &depth_, &previousDepth_}) {
        delete *target;
        *target = nullptr;
    }
}

void FXSSAO::remakeTargets(int32_t width, int32_t height) {
    releaseTargets();
    occlusion_ = new RenderTarget(width, height, Gpu::Format::A8R8G8B8, "AO", 0);
    previousOcclusion_ = new RenderTarget(width, height, Gpu::Format::A8R8G8B8, "Downsampled2x", 0);
    depth_ = new RenderTarget(width, height, Gpu::Format::A8R8G8B8, "Downsampled2x Z", 0);
    // The history serials are not touched here. They still name the old textures, so render finds
    // a mismatch and gives the new, merely cleared pair no weight.
    previousDepth_ = new RenderTarget(width, height, Gpu::Format::A8R8G8B8, "Downsampled2x Z", 0);
    // White: visibility 1, and packed depths past the range (nothing there occludes).
    for (RenderTarget* target : {occlusion_, previousOcclusion_, depth_, previousDepth_}) clearTarget(target, 0xFFFFFFFFu);
}

bool FXSSAO::fitTargets(const FrameTargets& targets) {
    if (dx9Context == nullptr || targets.width <= 0 || targets.height <= 0) return false;
    const int32_t halfW = std::max(targets.width >> 1, 1), halfH = std::max(targets.height >> 1, 1);
    // Checking one target is enough, since all four are made and released together at the same
    // size. A frame of 1281 x 1 gives targets of 640 x 1.
    if (occlusion_ == nullptr || !targetHasSize(occlusion_, halfW, halfH)) remakeTargets(halfW, halfH);
    return true;
}

void FXSSAO::beginFrame(RenderQueue& queue, FrameTargets& targets) {
    QueueFrameSettings& settings = queue.settings();
    // Combined with OR, so an effect with power 0 does not switch off what another one has already
    // switched on.
    settings.ambientOcclusionOn |= power > 0.0f ? 1 : 0;
    aoInformation(range, settings.ambientOcclusion);
    // The targets take this frame's size before the pipeline packs this frame's depth into the
    // one published here: made later, the frame would read their cleared depth instead.
    if (power > 0.0f && fitTargets(targets)) targets.downsampled = depth_;
}

void FXSSAO::render(RenderQueue& queue, FrameTargets& targets) {
    // A power of 0, a negative one or NaN skips the whole effect. The targets normally fit already
    // thanks to beginFrame, and the call then changes nothing.
    if (!(power > 0.0f) || !fitTargets(targets)) return;
    const int32_t w = targets.width, h = targets.height;
    const int32_t halfW = occlusion_->width(), halfH = occlusion_->height();
    const bool inFrame = framePipeline != nullptr && framePipeline->targets() == &targets;
    // The history is what the last frame left in the previous pair; targets made since, for a
    // new size or by a device reset, hold none.
    float history = blend;
    // Occlusion and depth are used as a pair, so losing either one drops the history for this
    // frame.
    if (targetContent(previousOcclusion_) != historyContent_[0] || targetContent(previousDepth_) != historyContent_[1])
        history = 0.0f;
    const RenderCamera& camera = queue.camera();
    if (!hasPreviousCamera_) {
        // An instance's first frame has no history to read.
        previousViewProjection_ = camera.depthViewProjection;
        hasPreviousCamera_ = true;
        history = 0.0f;
    }
    lastHistoryWeight_ = history;

    MaterialFrame frame;
    setFrameCamera(frame, camera);
    float zRange[4];
    depthRange(frame, zRange);
    // Filled in by beginFrame from the range setting, so that call must come earlier in the same
    // frame.
    const float* aoInfo = queue.settings().ambientOcclusion;
    // The last two values are reciprocals of half the full size. For 1280 x 720 the vector is
    // (640, 360, 1/640, 1/360); an odd width of 1281 gives 2/1281, slightly less than 1/640.
    const float screen[4] = {static_cast<float>(halfW), static_cast<float>(halfH), 2.0f / static_cast<float>(w),
                             2.0f / static_cast<float>(h)};
    const ViewRect half = inFrame ? framePipeline->halfViewport() : ViewRect{0, 0, halfW, halfH};

    // Occlusion.
    dx9Context->setAlphaTest(AlphaTestState{});
    dx9Context->setBlend(BlendState{});
    dx9Context->setRenderTargets(nullptr, occlusion_->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->setViewport({half.x0, half.y0, half.x1, half.y1}, 0.0f, 1.0f);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setDepthWrite(false);
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                           Gpu::StencilOp::Keep, 0xFF);
    dx9Context->setCullMode(kCullNone);
    dx9Context->setColorWriteMask(15);
    if (ShaderProgram* program = applyReadyVariant(AOProgramSet, variantOf(quality))) {
        // Must come before previousViewProjection_ is overwritten below: the program needs the
        // camera that belongs to the old occlusion and depth.
        program->setConstants(kAOOldViewProj, previousViewProjection_.data(), 4);
        ++frameCounter_;
        float turn[3];
        // Maps the random integer to a signed component: 0 gives -1, 16383 gives 0 and 32766 gives
        // 1.
        for (float& c : turn) c = static_cast<float>(random_()) / 16383.0f - 1.0f;
        const float length = std::sqrt(turn[0] * turn[0] + turn[1] * turn[1] + turn[2] * turn[2]);
        // Scales the vector to length 1. A vector of almost no length becomes zero, which avoids a
        // division by zero.
        const float inverse = length > 1e-6f ? 1.0f / length : 0.0f;
        const float sequence[4] = {static_cast<float>(frameCounter_), turn[0] * inverse, turn[1] * inverse,
                                   turn[2] * inverse};
        program->setConstants(kAOCacheSequence, sequence, 1);
        previousViewProjection_ = camera.depthViewProjection;
        program->setTexture(kAOTexOldAO, previousOcclusion_->texture(), false, kFilterLinear, kAddressClamp);
        // Point filtering matters for both depth textures: a depth is packed over several colour
        // channels, and averaging the channels of two texels would not give a depth between them.
        program->setTexture(kAOTexOldDepth, previousDepth_->texture(), false, kFilterPoint, kAddressBorder, 0);
        program->setConstants(kAOViewMatrix, frame.viewMatrix, 3);
        program->setConstants(kAOProjMatrix, frame.projMatrix, 4);
        const float cameraPos[4] = {frame.cameraPosition[0], frame.cameraPosition[1], frame.cameraPosition[2], 1.0f};
        program->setConstants(kAOCameraPos, cameraPos, 1);
        program->setConstants(kAONearFarZRange, zRange, 1);
        // The white border equals the value the targets are cleared to, past the range, so samples
        // beyond the picture's edge do not occlude.
        program->setTexture(kAOTexDepth, depth_->texture(), false, kFilterPoint, kAddressBorder, 0xFFFFFFFFu);
        const float params[4] = {scale, power, history, 0.0f};
        program->setConstants(kAOParams, params, 1);
        // The part of the half-size target that the scene covers: a rectangle 320 wide in a target
        // 640 wide gives 0.5.
        const float viewport[4] = {0.0f, 0.0f, static_cast<float>(half.x1 - half.x0) / static_cast<float>(halfW),
                                   static_cast<float>(half.y1 - half.y0) / static_cast<float>(halfH)};
        program->setConstants(kAOViewport, viewport, 1);
        program->setConstants(kAOScreenSize, screen, 1);
        program->setTexture(kAOTexRandomVectors, dx9Context->defaultTextures().aoRandomVectors, false, kFilterPoint,
                            kAddressWrap);
        program->setConstants(kAOInfo, aoInfo, 1);
        float a[2], b[2];
        rectToTexCoords(static_cast<float>(halfW), static_cast<float>(halfH), half, static_cast<float>(halfW),
                        static_cast<float>(halfH), a, b);
        drawFullScreenQuad(0.5f, a, b);
    }
    // Shown before the swap at the end, while occlusion_ still names this frame's result.
    if (inFrame) (void)framePipeline->debugShowTarget(4, occlusion_, 1.0f, "AO raw");

    // Blur, multiplied into "Ambient".
    if (targets.ambient != nullptr) {
        ShaderProgram* blur = AOBlurProgram.get();
        if (blur != nullptr && blur->isReady()) {
            dx9Context->setRenderTargets(nullptr, targets.ambient->surface(), nullptr, nullptr, nullptr, false);
            dx9Context->setViewport({0, 0, targets.ambient->width(), targets.ambient->height()}, 0.0f, 1.0f);
            // The result is source times destination: white leaves the ambient light as it was and
            // black removes it. The ambient target must therefore already hold its light when this
            // runs.
            dx9Context->setBlend(kMultiply);
            blur->apply();
            blur->setTexture(kBlurTexIn, occlusion_->texture(), false, kFilterLinear, kAddressClamp);
            blur->setTexture(kBlurTexDepth, depth_->texture(), false, kFilterPoint, kAddressClamp);
            blur->setConstants(kBlurScreenSize, screen, 1);
            blur->setConstants(kBlurNearFarZRange, zRange, 1);
            blur->setConstants(kBlurAOInfo, aoInfo, 1);
            drawFullScreenDepthQuad(0.0f);
            // Left on, the multiply blend would also apply to later passes.
            dx9Context->setBlend(BlendState{});
        }
        if (inFrame) (void)framePipeline->debugShowTarget(5, targets.ambient, 1.0f, "AO blurred");
    }

    // This frame's pair becomes the history, and the older pair will be overwritten next frame.
    // Both swaps belong together, or the old occlusion would be matched with the wrong depth. The
    // depth target published by beginFrame is now the previous one, so it has to be published
    // again each frame.
    std::swap(occlusion_, previousOcclusion_);
    std::swap(depth_, previousDepth_);
    // Read after the swap, so that the numbers belong to the textures the next frame will use as
    // its history.
    historyContent_[0] = targetContent(previousOcclusion_);
    historyContent_[1] = targetContent(previousDepth_);
}

}  // namespace Tolm_render
