/*
 * Adds motion blur to the HDR frame in two independent ways, each an effect that keeps state from
 * one frame to the next. The first blends its stored picture over the frame and then stores the
 * result, so older frames fade out step by step. The second copies the frame aside and redraws it
 * from that copy, using the depth and the camera of the previous frame. Both measure the time
 * between frames with a replaceable microsecond clock, and both must save their state at the end
 * of a frame for the next one to use.
 */
#include "render/effects/FXMotionBlurs.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Clock.h"
#include "render/DX9Context.h"
#include "render/RenderTarget.h"
#include "render/effects/EffectPasses.h"
#include "render/pipeline/FrameTargets.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/EffectPrograms.h"
#include "render/programs/FrameValues.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

// Binding indices for setTexture and setConstants; the position of each entry is its value, so the
// order matters.
enum MotionBlur1Binding : int { kMB1TexSrc = 0, kMB1TexDst, kMB1Color };
enum MotionBlur2Binding : int {
    kMB2CameraPos = 0,
    kMB2ViewMatrix,
    kMB2ProjMatrix,
    kMB2NearFarZRange,
    kMB2ScreenSize,
    kMB2TexSrc,
    kMB2TexDepth,
    kMB2OldViewProj,
    kMB2BlurParams,
};

// Engine blend codes: operation 0 ADD; 4 SRC_ALPHA, 5 ONE_MINUS_SRC_ALPHA.
constexpr BlendState kAlphaBlend{true, 0, 4, 5, 4, 5};
// Below this the accumulation is too faint to matter: the frame is taken as it is.
constexpr float kSkipWeight = 1.0f / 256.0f;

uint64_t engineClock() { return Tolm::clock(); }

// The quad over the whole target with texture coordinates on its pixel centres.
void drawWholeTarget(int32_t w, int32_t h) {
    // In Direct3D 9 pixel centres lie on whole coordinates and texel centres half a texel further,
    // so both corners shift by half a texel. For a width of 1280 that is about 0.00039, which
    // makes each pixel read exactly one texel.
    const float a[2] = {0.5f / static_cast<float>(w), 0.5f / static_cast<float>(h)};
    const float b[2] = {1.0f + a[0], 1.0f + a[1]};
    drawFullScreenQuad(0.5f, a, b);
}

void copyInto(RenderTarget* source, RenderTarget* destination) {
    if (source == nullptr || destination == nullptr) return;
    dx9Context->copySurfaceToTexture(source->surface(), static_cast<Gpu::Texture*>(destination->texture()));
}

}  // namespace

// lastTime_ is initialised by calling clock_, so clock_ has to stay declared before it in the
// class: members are initialised in declaration order. Starting from the current time keeps the
// first interval from counting since the clock's zero.
FXMotionBlur::FXMotionBlur(EffectClock clock)
    : RenderEffect("MotionBlur"), clock_(clock != nullptr ? clock : &engineClock), lastTime_(clock_()) {
    addFloatParam("half_time", &halfTime, 0.01f, 1.0f, 0.01f);
    MotionBlur1Program.preload();
}

FXMotionBlur::~FXMotionBlur() { delete accumulation_; }

float FXMotionBlur::accumulationWeight(float dt, float halfTime) {
    // Written as a negated comparison so that NaN gives 0 too.
    if (!(halfTime > 0.0f)) return 0.0f;
    // exp(x * ln 0.5) is 0.5 to the power x. With a half time of 0.1 s, a frame of 0.1 s gives 0.5
    // and one of 1/60 s about 0.89, so the fade depends on time and not on the frame rate.
    return std::exp(dt * std::log(0.5f) / halfTime);
}

void FXMotionBlur::postProcess(RenderQueue&, FrameTargets& targets) {
    RenderTarget* frame = targets.hdrColor;
    if (frame == nullptr || dx9Context == nullptr) return;
    const int32_t w = frame->width(), h = frame->height();
    const uint64_t now = clock_();
    // The times are unsigned: if the clock steps back, the smaller value is subtracted and the
    // interval is 0 instead of a huge wrapped number.
    const float dt = static_cast<float>(now - std::min(now, lastTime_)) * 1e-6f;
    lastTime_ = now;
    const float k = accumulationWeight(dt, halfTime);

    bool fresh = false;
    if (accumulation_ == nullptr || !targetHasSize(accumulation_, w, h)) {
        delete accumulation_;
        accumulation_ = new RenderTarget(w, h, frame->format(), "Motionblur accumulation", 0);
        fresh = true;
    }
    // A device reset made the accumulation anew, blank: blending it in would fade the frame to
    // black and back.
    if (targetContent(accumulation_) != accumulationContent_) fresh = true;
    dx9Context->setDepthWrite(false);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setRenderTargets(nullptr, frame->surface(), nullptr, nullptr, nullptr, false);
    // A new accumulation holds nothing yet, and after a frame long enough to skip the blend
    // the accumulation is older than that frame: either way the frame starts it afresh.
    if (!fresh && k > kSkipWeight) {
        // The weight falls to 1/256 after eight half times, 0.8 s at the default, and from there
        // on this blend is left out.
        if (ShaderProgram* program = MotionBlur1Program.get(); program != nullptr && program->isReady()) {
            dx9Context->setViewport({0, 0, w, h}, 0.0f, 1.0f);
            // The blend weighs what the program writes by its alpha and the frame by the rest; the
            // constant below puts k into all four channels.
            dx9Context->setBlend(kAlphaBlend);
            program->apply();
            program->setTexture(kMB1TexSrc, accumulation_->texture(), false, kFilterLinear, kAddressClamp);
            const float color[4] = {k, k, k, k};
            program->setConstants(kMB1Color, color, 1);
            dx9Context->setCullMode(kCullNone);
            drawWholeTarget(w, h);
            // Blending is a device state that outlives this pass, so it is switched off again for
            // the draws that follow.
            dx9Context->setBlend(BlendState{});
        }
    }
    // Stores the frame after the blend, so the accumulation holds all earlier frames with falling
    // weights. When the blend was skipped, this same copy starts the accumulation afresh.
    copyInto(frame, accumulation_);
    accumulationContent_ = targetContent(accumulation_);
}

FXMotionBlur2::FXMotionBlur2(EffectClock clock)
    : RenderEffect("MotionBlur2"), clock_(clock != nullptr ? clock : &engineClock), lastTime_(clock_()) {
    addFloatParam("scale", &scale, 0.0f, 0.5f, 0.001f);
    addFloatParam("low_threshold", &lowThreshold, 0.0f, 1.0f, 0.01f);
    addFloatParam("high_threshold", &highThreshold, 0.0f, 1.0f, 0.01f);
    MotionBlur2Program.preload();
}

float FXMotionBlur2::blurFrameTime(uint64_t microseconds) {
    // The result is used as a divisor, so it may not reach 0. With the default scale of 0.03, a
    // frame of 20 ms gives a factor of 1.5, and the 1 ms floor limits it to 30.
    return std::max(static_cast<float>(microseconds) * 1e-6f, 0.001f);
}

void FXMotionBlur2::postProcess(RenderQueue& queue, FrameTargets& targets) {
    RenderTarget* frame = targets.hdrColor;
    // Returning here leaves both the saved time and the saved camera alone, so the next drawn
    // frame measures its motion and its interval from the same earlier frame.
    if (frame == nullptr || targets.screenCopy == nullptr || dx9Context == nullptr) return;
    const RenderCamera& camera = queue.camera();
    const int32_t w = frame->width(), h = frame->height();
    // The first frame has no previous camera, and a new size brings a projection of another
    // aspect: the difference from the last camera would smear the whole picture though nothing
    // moved.
    if (w != previousWidth_ || h != previousHeight_) previousViewProjection_ = camera.depthViewProjection;
    dx9Context->setDepthWrite(false);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    // The pass below draws into the frame while sampling the picture, so it has to read from a
    // copy made beforehand.
    copyInto(frame, targets.screenCopy);
    const uint64_t now = clock_();
    const float dt = blurFrameTime(now - std::min(now, lastTime_));

    dx9Context->setRenderTargets(nullptr, frame->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->setBlend(BlendState{});
    ShaderProgram* program = MotionBlur2Program.get();
    if (program != nullptr && program->isReady()) {
        MaterialFrame values;
        setFrameCamera(values, camera);
        dx9Context->setViewport({0, 0, w, h}, 0.0f, 1.0f);
        program->apply();
        program->setTexture(kMB2TexSrc, targets.screenCopy->texture(), false, kFilterLinear, kAddressClamp);
        program->setConstants(kMB2OldViewProj, previousViewProjection_.data(), 4);
        program->setConstants(kMB2ViewMatrix, values.viewMatrix, 3);
        program->setConstants(kMB2ProjMatrix, values.projMatrix, 4);
        const float cameraPos[4] = {values.cameraPosition[0], values.cameraPosition[1], values.cameraPosition[2], 1.0f};
        program->setConstants(kMB2CameraPos, cameraPos, 1);
        float range[4], screen[4];
        depthRange(values, range);
        screenSize(static_cast<float>(w), static_cast<float>(h), screen);
        program->setConstants(kMB2NearFarZRange, range, 1);
        program->setConstants(kMB2ScreenSize, screen, 1);
        program->setTexture(kMB2TexDepth, targets.floatDepth != nullptr ? targets.floatDepth->texture() : nullptr, false, kFilterPoint, kAddressClamp);
        const float params[4] = {lowThreshold, highThreshold, scale / dt, 0.0f};
        program->setConstants(kMB2BlurParams, params, 1);
        dx9Context->setCullMode(kCullNone);
        drawWholeTarget(w, h);
    }
    // Saved even when the program was not ready, so the first blurred frame compares with the one
    // just before it. The camera is replaced only after its old matrix has been given to the
    // program.
    lastTime_ = now;
    previousViewProjection_ = camera.depthViewProjection;
    previousWidth_ = w;
    previousHeight_ = h;
}

}  // namespace Tolm_render
