/*
 * Gathers light into a quarter-size target, spreads it by blurring and adds it to the HDR scene
 * colour. The object step redraws light-shaft objects and glowing objects at half size against the
 * downsampled depth, smears the former away from the sun and merges both into the quarter-size
 * target. The later post-process step adds scene colour to that target, passes it down to a 16th
 * and a 64th of the frame size as the chosen level asks, and merges the blurred levels back up.
 * The object step must run first in each frame, because it makes the targets and replaces what the
 * last frame left in the quarter-size one.
 */
#include "render/effects/Glow.h"

#include <algorithm>
#include <cmath>

#include "render/RenderTarget.h"
#include "render/effects/Blur.h"
#include "render/effects/EffectPasses.h"
#include "render/pipeline/FramePipeline.h"
#include "render/programs/EffectPrograms.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

constexpr int kShaftPasses = 4;
constexpr int kShaftSamples = 4;  // per pass
// Must stay samples to the power of passes: shaftFactors takes its roots from this number, and
// smearShafts compounds them back over the passes.
constexpr float kShaftSampleCount = 256.0f;  // 4 passes of 4 samples, compounding: 4^4

enum CopyBinding : int { kCopyTexSrc = 0, kCopyColor };
enum DownBinding : int { kDownTexSize = 0, kDownTexIn, kDownTexHDRConfig };
enum AddColorBinding : int { kAddTexIn = 0, kAddTexHDRConfig, kAddLuminanceParam };
enum ApplyGlowBinding : int { kApplyTexIn = 0, kApplyTexDst, kApplyColor, kApplyTexHDRConfig };

// Each entry holds the blur taps, then the weights of the quarter, 16th and 64th levels. The first
// four entries use the quarter level alone, the next four add the 16th and the last four the 64th.
// A 64th weight counts only beside a 16th weight above 0, since postProcess handles the smaller
// level inside the larger one's branch.
constexpr GlowLevel kLevels[12] = {{5, 0.5f, 0, 0}, {5, 1, 0, 0},    {7, 1, 0, 0},    {11, 1, 0, 0},
                                   {5, 1, 0.5f, 0}, {5, 1, 1, 0},    {7, 1, 1, 0},    {11, 1, 1, 0},
                                   {5, 1, 1, 0.5f}, {5, 1, 1, 1},    {7, 1, 1, 1},    {11, 1, 1, 1}};

// Returns null when there is no program or it isn't ready, and callers then skip their draw.
// Otherwise the program is already applied, so constants and textures can be set at once.
ShaderProgram* applyReady(ShaderProgramDesc* desc) {
    ShaderProgram* program = desc != nullptr ? desc->get() : nullptr;
    if (program == nullptr || !program->isReady()) return nullptr;
    program->apply();
    return program;
}

Gpu::BaseTexture* textureOf(const RenderTarget* target) { return target != nullptr ? target->texture() : nullptr; }

// The copy program over a source into the bound target, tinted.
void copyPass(RenderTarget* source, float tint[4], float sw, float sh, const ViewRect& rect, float dw, float dh) {
    ShaderProgram* program = applyReady(dx9Context->programs().copy.get());
    if (program == nullptr) return;
    program->setTexture(kCopyTexSrc, textureOf(source), false, kFilterLinear, kAddressClamp);
    program->setConstants(kCopyColor, tint, 1);
    drawRectPass(sw, sh, rect, dw, dh);
}

// Unlike the other passes, this one reads its source with a border colour of 0, so samples beyond
// the texture's edge add nothing instead of repeating a bright edge texel. The rectangle is in
// source pixels; the bound viewport decides where it lands.
void downPass(RenderTarget* source, float sw, float sh, const ViewRect& rect, float dw, float dh, RenderTarget* hdrConfig) {
    ShaderProgram* program = applyReady(&GlowDown4xGProgram);
    if (program == nullptr) return;
    program->setTexture(kDownTexIn, textureOf(source), false, kFilterLinear, kAddressBorder, 0);
    const float size[4] = {sw, sh, 1 / sw, 1 / sh};
    program->setConstants(kDownTexSize, size, 1);
    if (hdrConfig != nullptr) program->setTexture(kDownTexHDRConfig, hdrConfig->texture(), false, kFilterPoint, kAddressClamp);
    drawRectPass(sw, sh, rect, dw, dh);
}

// A separable blur of a target through its partner and back, over the viewport.
void blurBothWays(RenderTarget* target, RenderTarget* partner, const ViewRect& view, int taps) {
    // One width and height serve both directions, so the partner must be as large as the target.
    // Two textures are needed because a target can't be read while it is drawn into; the result
    // ends up in the target, which also stays bound.
    const float w = static_cast<float>(target->width()), h = static_cast<float>(target->height());
    bindEffectTarget(partner, &view);
    if (bindBlurPass(target->texture(), w, h, true, taps, 1.0f)) drawRectPass(w, h, view, w, h);
    bindEffectTarget(target, &view);
    if (bindBlurPass(partner->texture(), w, h, false, taps, 1.0f)) drawRectPass(w, h, view, w, h);
}

}  // namespace

// Picks the directional light with the greatest colour luminance; intensity isn't weighed. The
// test is strict and starts from 0, so a black light is never chosen and the first of two equals
// wins. A pure red of 1 (0.2126) loses to a pure green of 0.3 (0.2146). The returned pointer
// refers to the queue's own light.
SunPick pickSun(const RenderQueue& queue) {
    SunPick pick;
    float best = 0.0f;
    for (int32_t i = 0; i < queue.lightCount(); ++i) {
        const Tolm::LightDesc& desc = queue.light(i).desc;
        if (desc.directional == 0) continue;
        const float luminance = 0.2126f * desc.color.x + 0.7152f * desc.color.y + 0.0722f * desc.color.z;
        if (luminance > best) {
            best = luminance;
            pick.light = &queue.light(i);
        }
    }
    if (pick.light == nullptr) return pick;
    const RenderCamera& camera = queue.camera();
    const Tolm::Vec3& d = pick.light->desc.direction;
    // The direction is the way the light travels, so going against it from the camera reaches a
    // far point that stands for the sun and can be projected.
    const Tolm::Vec3 sunPoint = camera.frustum.position - d * 10000.0f;
    const Tolm::Vec3 screen = camera.viewProjection.project(sunPoint);
    pick.x = screen.x;
    pick.y = screen.y;
    const Tolm::Vec3& f = camera.frustum.forward;
    // For unit vectors this is the cosine between the view direction and the way to the sun: 1
    // looking straight at it, 0 at a right angle, negative with the sun behind.
    pick.facing = -(d.x * f.x + d.y * f.y + d.z * f.z);
    return pick;
}

// Expects a facing above 0, since a negative one would turn the strength negative. Strength fades
// in up to a facing of 0.25 and is full from there: 0.1 gives 0.4 of the amount.
ShaftFactors shaftFactors(float facing, float amount, float shaftScale, float x, float y) {
    // The floor keeps the division below finite when the sun sits at the centre of the screen.
    const float r = std::max(std::sqrt(x * x + y * y), 0.1f);
    // Scale and decay are 256th roots, so that 256 compounded steps give the whole effect. A shaft
    // scale of 1 at distance 0.5 has a total of 3 and a step of about 1.0043; decay steps by about
    // 0.9734 and ends at 0.001.
    return {amount * std::min(4.0f * facing, 1.0f), std::pow(shaftScale / r + 1.0f, 1.0f / kShaftSampleCount),
            std::pow(0.001f, 1.0f / kShaftSampleCount)};
}

GlowLevel glowLevel(int32_t scale) { return kLevels[std::clamp(scale, 1, 12) - 1]; }

FXGlow::FXGlow() : RenderEffect("Glow") {
    addFloatParam("multiplier", &multiplier, 0.0f, 2.0f, 0.05f);
    addFloatParam("color", &color, 0.0f, 1.0f, 0.05f);
    addFloatParam("color_gamma", &colorGamma, 1.0f, 5.0f, 0.05f);
    addFloatParam("self", &self, 0.0f, 1.0f, 0.05f);
    addFloatParam("lightshafts", &lightshafts, 0.0f, 1.0f, 0.05f);
    addFloatParam("lightshafts.scale", &lightshaftsScale, 1.0f, 5.0f, 0.05f);
    addIntParam("scale", &scale, 1, 12);
    LightShaftsProgramSet.requestAll();
    LightShaftsProgramSet.finishPreload();
    for (ShaderProgramDesc* program : {&GlowDown4xGProgram, &AddColorProgram, &ApplyGlowProgram}) program->preload();
    BlurOpsProgramSet.requestAll();
    BlurOpsProgramSet.finishPreload();
}

FXGlow::~FXGlow() { destroyTargets(); }

// Each slot is set back to null because renderObjects and postProcess read null as "no targets
// yet".
void FXGlow::destroyTargets() {
    for (RenderTarget*& target : targets_) {
        delete target;
        target = nullptr;
    }
}

// Overwrites the slots without deleting what they hold, so they must be empty on entry. A 1920 x
// 1080 frame gives 960 x 540, 480 x 270, 120 x 67 and 30 x 16; the floor of 1 keeps tiny frames
// from asking for an empty texture.
void FXGlow::makeTargets(int32_t w, int32_t h) {
    const auto make = [](int32_t width, int32_t height, Gpu::Format format, const char* name) {
        return new RenderTarget(std::max(width, 1), std::max(height, 1), format, name, 0);
    };
    constexpr Gpu::Format half = Gpu::Format::A16B16G16R16F;
    targets_[kObjects] = make(w >> 1, h >> 1, framePipeline->config().hdrColorFormat, "Downsampled2x");
    targets_[kGlow] = make(w >> 2, h >> 2, half, "Down4");
    targets_[kGlowPartner] = make(w >> 2, h >> 2, half, "Down4");
    targets_[kLevel16] = make(w >> 4, h >> 4, half, "Down16");
    targets_[kLevel16Partner] = make(w >> 4, h >> 4, half, "Down16");
    targets_[kLevel64] = make(w >> 6, h >> 6, half, "Down64");
    targets_[kLevel64Partner] = make(w >> 6, h >> 6, half, "Down64");
    targets_[kShaftA] = make(w >> 2, h >> 2, half, "Down4");
    targets_[kShaftB] = make(w >> 2, h >> 2, half, "Down4");
}

void FXGlow::beginFrame(RenderQueue&, FrameTargets& targets) {
    // Asks for the half-size depth that renderObjects later binds to hide covered objects.
    if (multiplier > 0) targets.downsampledDepthRead = true;
}

void FXGlow::renderObjects(RenderQueue& queue, FrameTargets& targets) {
    drewShafts_ = false;
    // Written as a negated comparison, so a NaN multiplier also counts as off.
    if (!(multiplier > 0) || framePipeline == nullptr || dx9Context == nullptr) return;
    const int32_t w = targets.width, h = targets.height;
    // Checking the half-size target is enough: the smaller sizes are further shifts of the same
    // numbers, so they can't differ while the half size matches.
    if (targets_[kObjects] != nullptr && !targetHasSize(targets_[kObjects], std::max(w >> 1, 1), std::max(h >> 1, 1)))
        destroyTargets();
    if (targets_[kObjects] == nullptr) makeTargets(w, h);

    RenderTarget* objects = targets_[kObjects];
    Gpu::Surface* halfDepth = targets.downsampledDepth != nullptr ? targets.downsampledDepth->surface() : nullptr;
    const ViewRect& halfView = framePipeline->halfViewport();
    const ViewRect& quarterView = framePipeline->quarterViewport();
    const float ow = static_cast<float>(objects->width()), oh = static_cast<float>(objects->height());
    const float qw = static_cast<float>(targets_[kGlow]->width()), qh = static_cast<float>(targets_[kGlow]->height());
    // "Downsampled Z" holds the nearest depth of each 2 x 2 block, rebuilt from the view depth:
    // drawn again at half size, an object is met at the block's centre, farther than that on
    // any slope and a rounding off on a flat face, and would fail its own depth. The pull
    // towards the camera (a slope, a few steps of the 24-bit buffer) keeps it in front.
    const auto bindObjects = [&] {
        // Used once for the shafts and once for the glowing objects. Only colour is cleared, which
        // drops the shaft objects before the second use and keeps the depth both are tested
        // against.
        dx9Context->setRenderTargets(halfDepth, objects->surface(), nullptr, nullptr, nullptr, false);
        dx9Context->clear(true, false, false, 0, 1.0f, 0);
        dx9Context->setViewport({halfView.x0, halfView.y0, halfView.x1, halfView.y1}, 0.0f, 1.0f);
        dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
        dx9Context->setDepthWrite(false);
        dx9Context->setDepthBias(-4.0f / 16777216.0f, -1.0f);
    };

    const SunPick sun = pickSun(queue);
    if (sun.facing > 0 && lightshafts > 0) {
        bindObjects();
        dx9Context->setCullMode(kCullClockwise);
        framePipeline->drawLightShaftObjects();
        // The bias is device state and would otherwise carry over into later draws.
        dx9Context->setDepthBias(0.0f, 0.0f);
        framePipeline->debugShowTarget(6, objects, 1.0f, "LightShaft objects");
        // Has to happen before the glowing objects are drawn, because they clear and reuse the
        // half-size target this reads.
        smearShafts(sun, shaftFactors(sun.facing, lightshafts, lightshaftsScale, sun.x, sun.y));
        drewShafts_ = true;
        framePipeline->debugShowTarget(7, targets_[kGlow], 1.0f, "LightShafts");
    }

    bool drewObjects = false;
    if (self > 0) {
        bindObjects();
        framePipeline->drawGlowObjects(1, 1, 1, 1);
        dx9Context->setDepthBias(0.0f, 0.0f);
        framePipeline->debugShowTarget(8, objects, 1.0f, "Glow objects");
        dx9Context->setDepthTest(false, Gpu::Cmp::Always);
        bindEffectTarget(targets_[kGlow], &quarterView);
        // Shafts already in the quarter-size target must be kept, so the objects are added to
        // them. Without shafts the copy overwrites instead, which also replaces the last frame's
        // glow.
        dx9Context->setBlend(drewShafts_ ? kBlendAdd : kBlendOff);
        float tint[4] = {self, self, self, 1};
        copyPass(objects, tint, ow, oh, halfView, qw, qh);
        dx9Context->setBlend(kBlendOff);
        drewObjects = true;
    }
    // With nothing drawn, the target still holds the last frame's blurred glow. postProcess adds
    // to it, so without this clear the glow would build up from frame to frame.
    if (!drewShafts_ && !drewObjects) {
        bindEffectTarget(targets_[kGlow]);
        dx9Context->clear(true, false, false, 0, 1.0f, 0);
    }
    framePipeline->debugShowTarget(9, targets_[kGlow], 1.0f, "Glow texture before final pass");
}

void FXGlow::smearShafts(const SunPick& sun, const ShaftFactors& factors) {
    if (sun.light == nullptr || targets_[kObjects] == nullptr) return;
    RenderTarget* objects = targets_[kObjects];
    const ViewRect& halfView = framePipeline->halfViewport();
    const ViewRect& quarterView = framePipeline->quarterViewport();
    const float qw = static_cast<float>(targets_[kGlow]->width()), qh = static_cast<float>(targets_[kGlow]->height());
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setBlend(kBlendOff);
    const Tolm::Vec3& c = sun.light->desc.color;
    LightShaftsValues values;
    // Maps the projected position from -1..1 to 0..1, so the screen centre becomes 0.5. It isn't
    // clamped: a sun outside the view gives values beyond that range.
    values.lightX = sun.x * 0.5f + 0.5f;
    values.lightY = sun.y * 0.5f + 0.5f;
    values.scale = factors.scale;
    values.decay = factors.decay;
    values.samples = kShaftSamples;
    // Light colour and strength go into the first pass alone, and later passes use 1; applied each
    // time, they would be raised to the fourth power.
    const float first[4] = {c.x * factors.strength, c.y * factors.strength, c.z * factors.strength,
                            sun.light->desc.intensity * factors.strength};
    RenderTarget* source = objects;
    for (int pass = 0; pass < kShaftPasses; ++pass) {
        // The passes read objects, A, B, A and write A, B, A, glow, so none reads the target it
        // draws into. The last overwrites the glow target, as blending is off.
        RenderTarget* target = pass == kShaftPasses - 1 ? targets_[kGlow] : targets_[pass % 2 == 0 ? kShaftA : kShaftB];
        bindEffectTarget(target, &quarterView);
        values.texture = source->texture();
        values.width = static_cast<float>(source->width());
        values.height = static_cast<float>(source->height());
        for (int i = 0; i < 4; ++i) values.color[i] = pass == 0 ? first[i] : 1.0f;
        if (bindLightShafts(values))
            drawRectPass(values.width, values.height, pass == 0 ? halfView : quarterView, qw, qh);
        // One step of the next pass must span all four samples of this one, so both factors are
        // raised to the fourth power. Decay goes from about 0.973 to 0.898, 0.649 and 0.178, and
        // four passes of 4 samples reach as far as 256 single steps.
        values.scale = std::pow(values.scale, static_cast<float>(kShaftSamples));
        values.decay = std::pow(values.decay, static_cast<float>(kShaftSamples));
        source = target;
    }
}

void FXGlow::postProcess(RenderQueue&, FrameTargets& targets) {
    if (!(multiplier > 0) || framePipeline == nullptr || dx9Context == nullptr || targets_[kGlow] == nullptr) return;
    // The clamped value is written back, so the parameter itself changes when it was out of range.
    scale = std::clamp(scale, 1, 12);
    const GlowLevel level = glowLevel(scale);
    dx9Context->setDepthWrite(false);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);

    RenderTarget* q = targets_[kGlow];
    RenderTarget* s = targets_[kLevel16];
    RenderTarget* t = targets_[kLevel64];
    const float w = static_cast<float>(targets.width), h = static_cast<float>(targets.height);
    const float qw = static_cast<float>(q->width()), qh = static_cast<float>(q->height());
    const float sw = static_cast<float>(s->width()), sh = static_cast<float>(s->height());
    const float tw = static_cast<float>(t->width()), th = static_cast<float>(t->height());
    const ViewRect& view = framePipeline->sceneViewport();
    const ViewRect& view4 = framePipeline->quarterViewport();
    const ViewRect view16 = scaledDownRect(view, 16), view64 = scaledDownRect(view, 64);

    if (color > 0) {
        bindEffectTarget(q, &view4);
        // Added rather than written, because the target already holds this frame's shafts and
        // glowing objects.
        dx9Context->setBlend(kBlendAdd);
        if (ShaderProgram* program = applyReady(&AddColorProgram)) {
            program->setTexture(kAddTexIn, textureOf(targets.hdrColor), false, kFilterLinear, kAddressClamp);
            if (targets.hdrConfig != nullptr)
                program->setTexture(kAddTexHDRConfig, targets.hdrConfig->texture(), false, kFilterPoint, kAddressClamp);
            const float param[4] = {colorGamma - 1, color, 0, 0};
            program->setConstants(kAddLuminanceParam, param, 1);
            drawRectPass(w, h, view, qw, qh);
        }
        framePipeline->debugShowTarget(11, q, 1.0f, "Glow /4");
        dx9Context->setBlend(kBlendOff);
    }
    // Going down, each level is filled from the larger one before that one is blurred. Coming back
    // up, the blurred smaller level is added first and the larger one blurred afterwards, which
    // also smooths the enlarged texels.
    if (level.weight16 > 0) {
        bindEffectTarget(s, &view16);
        downPass(q, qw, qh, view4, sw, sh, targets.hdrConfig);
        framePipeline->debugShowTarget(12, s, 1.0f, "Glow /16");
        if (level.weight64 > 0) {
            bindEffectTarget(t, &view64);
            downPass(s, sw, sh, view16, tw, th, targets.hdrConfig);
            framePipeline->debugShowTarget(13, t, 1.0f, "Glow /64");
            blurBothWays(t, targets_[kLevel64Partner], view64, level.taps);
            framePipeline->debugShowTarget(14, t, 1.0f, "Glow /64 blurred");
            // The blur left the 64th target bound, so the 16th has to be bound again before the
            // addition.
            bindEffectTarget(s, &view16);
            dx9Context->setBlend(kBlendAdd);
            float tint[4] = {level.weight64, level.weight64, level.weight64, level.weight64};
            copyPass(t, tint, tw, th, view64, sw, sh);
            dx9Context->setBlend(kBlendOff);
        }
        blurBothWays(s, targets_[kLevel16Partner], view16, level.taps);
        framePipeline->debugShowTarget(15, s, 1.0f, "Glow /16 blurred");
        bindEffectTarget(q, &view4);
        dx9Context->setBlend(kBlendAdd);
        // This weight also scales what the 64th level put into the 16th. At level 9 the 64th
        // arrives with 0.5 x 1 = 0.5 of its brightness.
        float tint[4] = {level.weight16, level.weight16, level.weight16, level.weight16};
        copyPass(s, tint, sw, sh, view16, qw, qh);
        dx9Context->setBlend(kBlendOff);
    }
    blurBothWays(q, targets_[kGlowPartner], view4, level.taps);
    framePipeline->debugShowTarget(16, q, 1.0f, "Glow /4 blurred");

    bindEffectTarget(targets.hdrColor, &view);
    // With debug view 17 chosen, the glow replaces the scene instead of being added, so that it
    // can be seen alone.
    dx9Context->setBlend(FramePipeline::debugTargetIndex == 17 ? kBlendOff : kBlendAdd);
    if (ShaderProgram* program = applyReady(&ApplyGlowProgram)) {
        program->setTexture(kApplyTexIn, q->texture(), false, kFilterLinear, kAddressClamp);
        // All levels are merged in the quarter-size target by now, so this one factor scales the
        // whole glow: level 1 with a multiplier of 1 gives 0.5.
        const float m = level.weight4 * multiplier;
        const float tint[4] = {m, m, m, m};
        program->setConstants(kApplyColor, tint, 1);
        if (targets.hdrConfig != nullptr)
            program->setTexture(kApplyTexHDRConfig, targets.hdrConfig->texture(), false, kFilterPoint, kAddressClamp);
        drawRectPass(qw, qh, view4, w, h);
    }
    dx9Context->setBlend(kBlendOff);
    framePipeline->debugShowTarget(17, targets.hdrColor, 1.0f, "Only  glow");
    framePipeline->debugShowTarget(18, targets.hdrColor, 1.0f, "Screen after glow");
}

}  // namespace Tolm_render
