/*
 * Produces the final picture from the HDR colour buffer, with an optional colour cube, measured
 * exposure and FXAA. beginFrame publishes the current exposure as hdrConfig; postProcess copies
 * the scene to screenCopy, has measureLuminance reduce it to a new exposure and has drawFinal
 * combine them. The two exposure targets alternate through current_, which flips only after
 * drawFinal, so the old and the new value can both be read within a frame. Since this effect
 * writes the final picture itself, it cancels the pipeline's own HDR conversion.
 */
#include "render/effects/ColorCorrection.h"

#include <cmath>
#include <utility>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "render/IRenderTexture.h"
#include "render/RenderTarget.h"
#include "render/effects/EffectPasses.h"
#include "render/pipeline/FramePipeline.h"
#include "render/programs/EffectPrograms.h"
#include "render/programs/ProgramBinding.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

// The halving loop in measureLuminance starts at the literal 32, half of this, so the two have to
// change together.
constexpr int kLuminanceSize = 64;

enum ColorCorrectionBinding : int { kCCTexSrc = 0, kCCColorCube, kCCTexHDRConfig, kCCTexCurLuminance, kCCTargetLuminance };
enum FxaaBinding : int {
    kFxaaTexSrc = 0,
    kFxaaTexSrc2,
    kFxaaTexSrc3,
    kFxaaQualityRcpFrame,
    kFxaaConsoleRcpFrameOpt,
    kFxaaConsoleRcpFrameOpt2,
    kFxaaConsole360RcpFrameOpt2,
    kFxaaQualitySubpix,
    kFxaaQualityEdgeThreshold,
    kFxaaQualityEdgeThresholdMin,
    kFxaaConsoleEdgeSharpness,
    kFxaaConsoleEdgeThreshold,
    kFxaaConsoleEdgeThresholdMin,
    kFxaaConsole360ConstDir
};

// Default time source. postProcess divides differences by 1e6 to get seconds, so a clock passed to
// the constructor must count microseconds as well.
uint64_t engineClock() { return Tolm::clock(); }

// Returns null for a missing program as well as for one that is not ready, so callers need one
// test before they set inputs and draw.
ShaderProgram* applyReady(ShaderProgramDesc& desc) {
    ShaderProgram* program = desc.get();
    if (program == nullptr || !program->isReady()) return nullptr;
    program->apply();
    return program;
}

// Constants go in as groups of four floats, so a single value is padded with zeros.
void setScalar(ShaderProgram* program, int binding, float value) {
    const float v[4] = {value, 0, 0, 0};
    program->setConstants(binding, v, 1);
}

}  // namespace

// The weight is 0.5 to the power seconds / halfTime: with a half time of 0.5, one second gives
// 0.25 and no elapsed time gives 1. Negative time counts as none. A half time that is zero,
// negative or NaN gives 0, which also avoids the division.
float adaptationWeight(double seconds, float halfTime) {
    if (!(halfTime > 0.0f)) return 0.0f;
    return static_cast<float>(std::exp(std::max(seconds, 0.0) * std::log(0.5) / halfTime));
}

FXColorCorrection::FXColorCorrection(ClockFunction clock)
    : RenderEffect("ColorCorrection"), clock_(clock != nullptr ? clock : &engineClock) {
    addTextureParam("color_cube", &colorCube);
    addBoolParam("HDR.enabled", &hdrEnabled);
    addFloatParam("HDR.half_time", &halfTime, 0.01f, 5.0f, 0.01f);
    addFloatParam("HDR.target_luminance", &targetLuminance, 0.0f, 1.0f, 0.001f);
    addFloatParam("HDR.min_luminance", &minLuminance, 0.0f, 10.0f, 0.001f);
    addFloatParam("HDR.max_luminance", &maxLuminance, 0.0f, 10.0f, 0.001f);
    addFloatParam("HDR.power", &power, 0.5f, 1.0f, 0.01f);
    addBoolParam("FXAA.enabled", &fxaaEnabled);
    // Without this the first frame would measure its interval from a clock value of zero.
    lastTime_ = clock_();
    // Made up front because beginFrame hands one out even with HDR off; the luminance targets wait
    // until HDR is first used.
    for (RenderTarget*& target : exposure_) target = new RenderTarget(1, 1, Gpu::Format::G32R32F, "HDRCfg", 0);
    ColorCorrectionProgramSet.requestAll();
    ColorCorrectionProgramSet.finishPreload();
    for (ShaderProgramDesc* program : {&LogLuminanceProgram, &ExpLuminanceProgram, &DownsampleLuminanceProgram, &FxaaProgram})
        program->preload();
}

FXColorCorrection::~FXColorCorrection() {
    for (RenderTarget* target : luminance_) delete target;
    for (RenderTarget* target : exposure_) delete target;
    delete fxaa_;
}

void FXColorCorrection::beginFrame(RenderQueue&, FrameTargets& targets) {
    // This changes the parameter itself, so HDR stays off until something sets it again.
    if (framePipeline != nullptr && framePipeline->config().hdrMode == kHdrNone) hdrEnabled = false;
    RenderTarget* current = exposure_[current_];
    if (current == nullptr || current->surface() == nullptr) return;
    targets.hdrConfig = current;
    if (dx9Context == nullptr) return;
    // The exposure starts at 1, white, and is kept from frame to frame. A device reset makes
    // both targets anew and blank: an exposure of 0 read from them would throw every picture
    // after it far off, for good while HDR is off and nothing measures a new one.
    for (int i = 0; i < 2; ++i) {
        const uint64_t content = targetContent(exposure_[i]);
        // The remembered value limits the clear to once per new content; clearing every frame
        // would wipe the measured exposure. A target reporting 0 is left for a later frame.
        if (content == 0 || content == exposureContent_[i]) continue;
        bindEffectTarget(exposure_[i]);
        dx9Context->clear(true, false, false, 0xFFFFFFFFu, 1.0f, 0);
        exposureContent_[i] = content;
    }
}

// Returns the device texture only if it is a volume texture, else null, which makes drawFinal pick
// a variant without a cube.
Gpu::BaseTexture* FXColorCorrection::cubeTexture() {
    if (colorCube == 0) return nullptr;
    // Bit 0 of the handle is not part of the address and has to be cleared before the cast.
    auto* texture = reinterpret_cast<IRenderTexture*>(colorCube & ~uintptr_t{1});
    bool srgb = false;
    Gpu::BaseTexture* device = deviceTextureOf(texture, &srgb);
    if (device != nullptr && device->type() == Gpu::ResourceType::VolumeTexture) return device;
    // Runs every frame, so the flag keeps a wrong texture from filling the log.
    if (!loggedBadCube_) {
        loggedBadCube_ = true;
        Tolm::logWarning(Tolm::engineLog, "ColorCorrection: color_cube is not a volume texture; it is not used\n");
    }
    return nullptr;
}

void FXColorCorrection::postProcess(RenderQueue&, FrameTargets& targets) {
    if (framePipeline == nullptr || dx9Context == nullptr) return;
    Gpu::BaseTexture* cube = cubeTexture();
    // Tests the handle, not the resolved cube: a cube that is set but unusable still lets the
    // effect draw the picture.
    if (!hdrEnabled && colorCube == 0 && !fxaaEnabled) return;

    const uint64_t now = clock_();
    // A clock that stands still or steps back counts as 0 seconds; the unsigned subtraction would
    // otherwise wrap to a huge interval. Frames that returned above leave lastTime_ alone, so the
    // first one after a pause sees the whole gap.
    const double seconds = now > lastTime_ ? static_cast<double>(now - lastTime_) / 1e6 : 0.0;
    lastTime_ = now;
    const float weight = adaptationWeight(seconds, halfTime);

    dx9Context->setDepthWrite(false);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    if (hdrEnabled && luminance_[0] == nullptr) {
        for (RenderTarget*& target : luminance_)
            target = new RenderTarget(kLuminanceSize, kLuminanceSize, Gpu::Format::R32F, "Luminance", 0);
    }
    if (targets.hdrColor != nullptr && targets.screenCopy != nullptr) {
        (void)dx9Context->device()->stretchRect(targets.hdrColor->surface(), nullptr, targets.screenCopy->surface(),
                                                nullptr, Gpu::Filter::Point);
    }
    // The order matters: this writes exposure_[current_ ^ 1], drawFinal reads it from there, and
    // the flip at the end makes it the one that the next beginFrame publishes.
    if (hdrEnabled) measureLuminance(targets, weight);
    if (fxaaEnabled) (void)ensureTarget(fxaa_, targets.width, targets.height, Gpu::Format::A8R8G8B8, "FXAA temporary");
    if (FramePipeline::debugTargetIndex == 0) drawFinal(targets, cube);
    // Cancelled even when a debug target index suppresses the final draw.
    framePipeline->cancelHdrResolve();
    if (hdrEnabled) current_ ^= 1;
}

// Draws the scene into a 64 x 64 target, halves the used area until 2 x 2 texels remain, then
// writes the new exposure from those and the current one. Throughout, a is the target being
// written and b the one before it.
void FXColorCorrection::measureLuminance(FrameTargets& targets, float weight) {
    RenderTarget* a = luminance_[0];
    RenderTarget* b = luminance_[1];
    constexpr float size = kLuminanceSize;
    dx9Context->setBlend(kBlendOff);

    bindEffectTarget(a);
    if (ShaderProgram* program = applyReady(LogLuminanceProgram)) {
        program->setTexture(0, targets.screenCopy->texture(), false, kFilterLinear, kAddressClamp);
        program->setTexture(1, exposure_[current_]->texture(), false, kFilterPoint, kAddressClamp);
        drawRectPass(static_cast<float>(targets.width), static_cast<float>(targets.height),
                     framePipeline->sceneViewport(), size, size);
    }
    // n is the side in texels of the block written, and a block of twice that side is read. At 32,
    // used is 0.5 and the source span is the whole target; at 2, used is 2 / 64 and four texels
    // are read on each axis.
    for (int n = 32; n >= 2; n /= 2) {
        // The last result becomes the source, since a target cannot be sampled while it is drawn
        // into.
        std::swap(a, b);
        bindEffectTarget(a);
        ShaderProgram* program = applyReady(DownsampleLuminanceProgram);
        if (program == nullptr) continue;
        program->setTexture(0, b->texture(), false, kFilterLinear, kAddressClamp);
        const float texSize[4] = {size, 1.0f / size, 0, 0};
        program->setConstants(1, texSize, 1);
        const float used = static_cast<float>(n) / size;
        const float destination[4] = {0, 1 - used, used, 1};
        const float uv[4] = {1 / size, 1 / size, 2 * used + 1 / size, 2 * used + 1 / size};
        drawScreenRect(destination, uv);
    }
    // The loop swaps five times, an odd number, so the roles end up exchanged; storing them keeps
    // the newest result in luminance_[0].
    luminance_[0] = a;
    luminance_[1] = b;

    // Goes to the target not in use, because the current exposure is an input of the same draw.
    bindEffectTarget(exposure_[current_ ^ 1]);
    if (ShaderProgram* program = applyReady(ExpLuminanceProgram)) {
        program->setTexture(0, a->texture(), false, kFilterLinear, kAddressClamp);
        program->setTexture(1, exposure_[current_]->texture(), false, kFilterPoint, kAddressClamp);
        const float weights[4] = {weight, 1 - weight, minLuminance, maxLuminance};
        program->setConstants(2, weights, 1);
        const float destination[4] = {0, 0, 1, 1};
        // Spans 2 / 64 on each axis, the size of the block the last halving wrote.
        const float uv[4] = {1 / size, 1 / size, 3 / size, 3 / size};
        drawScreenRect(destination, uv);
    }
}

void FXColorCorrection::drawFinal(FrameTargets& targets, Gpu::BaseTexture* cube) {
    const float w = static_cast<float>(targets.width), h = static_cast<float>(targets.height);
    // Direct3D 9 puts pixel centres on whole coordinates, so the half-texel shift makes each pixel
    // sample the middle of its texel and not a corner shared by four.
    const float uvMin[2] = {0.5f / w, 0.5f / h}, uvMax[2] = {1 + 0.5f / w, 1 + 0.5f / h};
    // FXAA has to sample the corrected picture, so with it on the first pass goes to a temporary
    // target.
    bindEffectTarget(fxaaEnabled ? fxaa_ : targets.finalColor);
    dx9Context->setBlend(kBlendOff);
    // One bit per feature gives variants 0 to 7: a cube with FXAA but no HDR is 1 + 4 = 5.
    const int variant = (cube != nullptr ? 1 : 0) | (hdrEnabled ? 2 : 0) | (fxaaEnabled ? 4 : 0);
    if (ShaderProgram* program = applyReadyVariant(ColorCorrectionProgramSet, variant)) {
        program->setTexture(kCCTexSrc, targets.screenCopy->texture(), false, kFilterPoint, kAddressClamp);
        if (cube != nullptr) program->setTexture(kCCColorCube, cube, false, kFilterLinear, kAddressClamp);
        if (targets.hdrConfig != nullptr)
            program->setTexture(kCCTexHDRConfig, targets.hdrConfig->texture(), false, kFilterPoint, kAddressClamp);
        // current_ has not flipped yet, so this is the exposure measured this frame, while
        // hdrConfig still holds the earlier one.
        if (hdrEnabled)
            program->setTexture(kCCTexCurLuminance, exposure_[current_ ^ 1]->texture(), false, kFilterPoint,
                                kAddressClamp);
        const float target[4] = {targetLuminance, power, 0, 0};
        program->setConstants(kCCTargetLuminance, target, 1);
        drawFullScreenQuad(0.5f, uvMin, uvMax);
    }
    if (!fxaaEnabled) return;
    bindEffectTarget(targets.finalColor);
    ShaderProgram* program = applyReady(FxaaProgram);
    if (program == nullptr) return;
    // All three samplers read the same picture.
    for (int binding : {kFxaaTexSrc, kFxaaTexSrc2, kFxaaTexSrc3})
        program->setTexture(binding, fxaa_->texture(), false, kFilterLinear, kAddressClamp);
    // These offsets are texel counts divided by the picture size, so they follow the resolution: 2
    // / w is two texels at any width.
    const float rcp[4] = {1 / w, 1 / h, 0, 0};
    const float opt[4] = {-0.5f / w, -0.5f / h, 0.5f / w, 0.5f / h};
    const float opt2[4] = {-2 / w, -2 / h, 2 / w, 2 / h};
    const float opt360[4] = {8 / w, 8 / h, -4 / w, -4 / h};
    const float constDir[4] = {1, -1, 0.25f, -0.25f};
    program->setConstants(kFxaaQualityRcpFrame, rcp, 1);
    program->setConstants(kFxaaConsoleRcpFrameOpt, opt, 1);
    program->setConstants(kFxaaConsoleRcpFrameOpt2, opt2, 1);
    program->setConstants(kFxaaConsole360RcpFrameOpt2, opt360, 1);
    setScalar(program, kFxaaQualitySubpix, 0.75f);
    setScalar(program, kFxaaQualityEdgeThreshold, 0.166f);
    setScalar(program, kFxaaQualityEdgeThresholdMin, 0.0833f);
    setScalar(program, kFxaaConsoleEdgeSharpness, 8.0f);
    setScalar(program, kFxaaConsoleEdgeThreshold, 0.125f);
    setScalar(program, kFxaaConsoleEdgeThresholdMin, 0.05f);
    program->setConstants(kFxaaConsole360ConstDir, constDir, 1);
    drawFullScreenQuad(0.5f, uvMin, uvMax);
}

}  // namespace Tolm_render
