/*
 * Blurs the picture with separable passes, horizontal then vertical. For a large radius a
 * quarter-size copy is blurred and blended back into the source first; then a full-size pair of
 * passes goes through screenCopy, whose old content is lost, into the output. Each pass binds its
 * target, then its program and inputs, then draws a rectangle, and is skipped while its program is
 * not ready. The effect owns its targets, makes them on first use and remakes them when the size
 * or the HDR state changes.
 */
#include "render/effects/Blur.h"

#include <algorithm>

#include "render/RenderTarget.h"
#include "render/effects/EffectPasses.h"
#include "render/pipeline/FramePipeline.h"
#include "render/programs/EffectPrograms.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

enum BlurBinding : int { kBlurTexSize = 0, kBlurTexIn, kBlurTexelOffset };
enum DownBinding : int { kDownTexSize = 0, kDownTexIn, kDownTexHDRConfig };
enum CompositeBinding : int { kCompositeTexIn = 0, kCompositeColor };

// Index into BlurOpsProgramSet; a count other than 5, 7 or 9 takes the last variant, which
// pickBlurTaps reaches with 11.
int blurVariant(int taps) { return taps == 5 ? 0 : taps == 7 ? 1 : taps == 9 ? 2 : 3; }

}  // namespace

// The step is chosen so that taps times step equals the radius: 6 gives 5 taps 1.2 texels apart,
// 11 gives 11 taps 1 apart. Past 11 the count stays and only the step grows.
BlurTaps pickBlurTaps(float radius) {
    if (radius < 7) return {5, radius / 5};
    if (radius < 9) return {7, radius / 7};
    if (radius < 11) return {9, radius / 9};
    return {11, radius / 11};
}

bool bindBlurPass(Gpu::BaseTexture* source, float width, float height, bool horizontal, int taps, float scale) {
    ShaderProgram* program = applyReadyVariant(BlurOpsProgramSet, blurVariant(taps));
    if (program == nullptr) return false;
    program->setTexture(kBlurTexIn, source, false, kFilterLinear, kAddressBorder, 0);
    const float texSize[4] = {width, height, 1 / width, 1 / height};
    // The first two values are the tap step in texture coordinates, nonzero on one axis only: a
    // horizontal pass with scale 1.2 over 1920 texels gets 1.2 / 1920 and 0. The last two are half
    // a texel on each axis, with signs that swap between the horizontal and the vertical pass.
    const float offset[4] = {horizontal ? scale / width : 0.0f, horizontal ? 0.0f : scale / height,
                             horizontal ? 0.5f / width : -0.5f / width, horizontal ? -0.5f / height : 0.5f / height};
    program->setConstants(kBlurTexSize, texSize, 1);
    program->setConstants(kBlurTexelOffset, offset, 1);
    return true;
}

FXBlur::FXBlur() : RenderEffect("Blur") {
    addFloatParam("size", &size, 0.0f, 1.0f, 0.01f);
    BlurDown4xGProgram.preload();
    BlurOpsProgramSet.requestAll();
    BlurOpsProgramSet.finishPreload();
}

FXBlur::~FXBlur() { destroyTargets(); }

void FXBlur::destroyTargets() {
    for (RenderTarget*& target : quarter_) {
        delete target;
        // postProcess takes a null quarter_[0] as the sign that the targets have to be made again.
        target = nullptr;
    }
    delete ldrCopy_;
    ldrCopy_ = nullptr;
}

void FXBlur::postProcess(RenderQueue&, FrameTargets& targets) {
    // Cleared before the early returns, so a frame that draws nothing does not report the previous
    // one's result.
    lastDrewQuarter_ = false;
    lastQuarterBlended_ = false;
    if (size == 0.0f || framePipeline == nullptr || dx9Context == nullptr) return;
    const int32_t w = targets.width, h = targets.height;
    // At least 1, so that a tiny picture gives neither an empty target nor a division by zero in
    // the texel sizes.
    const int32_t qw = std::max(w / 4, 1), qh = std::max(h / 4, 1);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float fqw = static_cast<float>(qw), fqh = static_cast<float>(qh);
    // In full-size texels, at most a fifth of the height: the default 0.05 on 1080 lines gives
    // 10.8, enough for the quarter-size stage.
    const float radius = size * fh * 0.2f;
    const bool pending = framePipeline->hdrResolveNeeded();

    // The content is HDR while the frame's own conversion is still to come: the targets hold
    // that range then, and the final picture's format after it.
    if (quarter_[0] != nullptr && (!targetHasSize(quarter_[0], qw, qh) || !targetHasSize(ldrCopy_, w, h) ||
                                   hdrTargets_ != pending))
        destroyTargets();
    dx9Context->setDepthWrite(false);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setBlend(kBlendOff);
    // The three targets are made and destroyed together, so quarter_[0] stands for the whole set.
    if (quarter_[0] == nullptr) {
        const Gpu::Format ldr =
            targets.screenLdrMultipass != nullptr ? targets.screenLdrMultipass->format() : Gpu::Format::A8R8G8B8;
        const Gpu::Format format = pending ? framePipeline->config().hdrColorFormat : ldr;
        quarter_[0] = new RenderTarget(qw, qh, format, "Blur/4 0", 0);
        quarter_[1] = new RenderTarget(qw, qh, format, "Blur/4 1", 0);
        ldrCopy_ = new RenderTarget(w, h, format, "LDR screen copy", 0);
        hdrTargets_ = pending;
    }

    // While the frame is HDR, hdrColor is both source and output. Afterwards the quarter-size
    // blend goes into a copy of the final picture, and finalColor itself is written only by the
    // last vertical pass.
    RenderTarget* source = targets.hdrColor;
    RenderTarget* output = targets.hdrColor;
    if (!pending && ldrCopy_ != nullptr && targets.finalColor != nullptr) {
        (void)dx9Context->device()->stretchRect(targets.finalColor->surface(), nullptr, ldrCopy_->surface(), nullptr,
                                                Gpu::Filter::Point);
        source = ldrCopy_;
        output = targets.finalColor;
    }
    if (source == nullptr || output == nullptr) return;

    const ViewRect& view = framePipeline->sceneViewport();
    const ViewRect& quarterView = framePipeline->quarterViewport();
    if (radius > 5) {
        // The quarter-size kernel works on its own texels: a radius of 40 becomes 5, which is five
        // taps one texel apart.
        const BlurTaps taps = pickBlurTaps(radius / 8);
        bindEffectTarget(quarter_[0], &quarterView);
        if (ShaderProgram* program = BlurDown4xGProgram.get(); program != nullptr && program->isReady()) {
            program->apply();
            program->setTexture(kDownTexIn, source->texture(), false, kFilterLinear, kAddressBorder, 0);
            const float texSize[4] = {fqw, fqh, 1 / fqw, 1 / fqh};
            program->setConstants(kDownTexSize, texSize, 1);
            if (targets.hdrConfig != nullptr)
                program->setTexture(kDownTexHDRConfig, targets.hdrConfig->texture(), false, kFilterPoint, kAddressClamp);
            drawRectPass(fw, fh, view, fqw, fqh);
        }
        // The two targets take turns because a pass cannot sample the target it draws into. The
        // vertical pass ends in quarter_[0], which the composite reads.
        bindEffectTarget(quarter_[1], &quarterView);
        if (bindBlurPass(quarter_[0]->texture(), fqw, fqh, true, taps.taps, taps.scale))
            drawRectPass(fqw, fqh, quarterView, fqw, fqh);
        bindEffectTarget(quarter_[0], &quarterView);
        if (bindBlurPass(quarter_[1]->texture(), fqw, fqh, false, taps.taps, taps.scale))
            drawRectPass(fqw, fqh, quarterView, fqw, fqh);

        // Rises from 0 at radius 5 to 1 at 15, so the coarse blur fades in without a jump; 10.8
        // gives 0.58. At 1 it replaces the picture and needs no blending.
        const float weight = std::min((radius - 5) / 10, 1.0f);
        // Drawn back into the source so that the full-size passes below pick it up.
        bindEffectTarget(source, &view);
        lastQuarterBlended_ = weight != 1.0f;
        dx9Context->setBlend(lastQuarterBlended_ ? kBlendAlpha : kBlendOff);
        if (ShaderProgram* program = CompositeBlurProgram.get(); program != nullptr && program->isReady()) {
            program->apply();
            program->setTexture(kCompositeTexIn, quarter_[0]->texture(), false, kFilterLinear, kAddressClamp);
            const float color[4] = {weight, weight, weight, weight};
            program->setConstants(kCompositeColor, color, 1);
            drawRectPass(fqw, fqh, quarterView, fw, fh);
            lastDrewQuarter_ = true;
        }
        // The full-size passes must overwrite their targets, not blend with them.
        dx9Context->setBlend(kBlendOff);
    }

    // Capped at 11 to keep the taps at most one texel apart; beyond that the quarter-size stage
    // supplies the extra width.
    const BlurTaps taps = pickBlurTaps(std::min(radius, 11.0f));
    bindEffectTarget(targets.screenCopy, &view);
    if (bindBlurPass(source->texture(), fw, fh, true, taps.taps, taps.scale)) drawRectPass(fw, fh, view, fw, fh);
    bindEffectTarget(output, &view);
    if (bindBlurPass(targets.screenCopy->texture(), fw, fh, false, taps.taps, taps.scale))
        drawRectPass(fw, fh, view, fw, fh);
}

}  // namespace Tolm_render
