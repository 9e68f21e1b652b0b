/*
 * Blurs the HDR frame in place according to depth. postProcess copies the frame aside, then runs
 * four stages, each reading what earlier ones left in targets_: the circle of confusion, its blur
 * together with the blurred depth, the chain of blurred pictures, and the composition drawn back
 * into the frame. The targets belong to the effect and stay from frame to frame, while the
 * programs are function-local statics shared by its instances. A stage whose program is not ready
 * is skipped.
 */
#include "render/effects/FXDepthOfField.h"

#include <algorithm>

#include "render/DX9Context.h"
#include "render/RenderTarget.h"
#include "render/pipeline/FramePipeline.h"
#include "render/pipeline/FrameTargets.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/FrameValues.h"
#include "render/queue/RenderQueue.h"
#include "render/shaders/EffectProgramTable.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

// Binding indices handed to setTexture and setConstants, with textures and constants in one
// numbering. The position is the value, so an entry inserted in the middle shifts all that follow.
enum DofBinding : int {
    kDTexSrc0 = 0,
    kDTexSrc1,
    kDTexSrc2,
    kDTexSrc4,
    kDTexCoC,
    kDTexCoCBlur,
    kDTexDepth,
    kDTexDepthBlur,
    kDTexRandom,
    kDZInfo,
    kDDOFConfig,
    kDScreenSize
};
enum DofCocBinding : int { kCTexDepth = 0, kCZInfo, kCDOFConfig, kCSourceSize, kCTargetSize };
enum DofBlurZBinding : int { kZTexDepth = 0, kZZInfo, kZSourceSize, kZTargetSize };
enum DofBlurBinding : int { kBTexDepth = 0, kBZInfo, kBTexSrc, kBDOFConfig, kBSourceSize, kBTargetSize };

// Built on the first depth-of-field frame, kept for the rest of the run.
ShaderProgramDesc& dofProgram() {
    static ShaderProgramDesc program(effectProgram(EffectProgram::Dof));
    return program;
}
ShaderProgramDesc& dofCocProgram() {
    static ShaderProgramDesc program(effectProgram(EffectProgram::DofCoc));
    return program;
}
ShaderProgramDesc& dofBlurZProgram() {
    static ShaderProgramDesc program(effectProgram(EffectProgram::DofBlurZ));
    return program;
}
ShaderProgramDesc& dofBlurProgram() {
    static ShaderProgramDesc program(effectProgram(EffectProgram::DofBlur));
    return program;
}

int32_t atLeastOne(int32_t v) { return std::max(v, 1); }

// (w/d, h/d, 1/(w/d), 1/(h/d)) with integer division, each size at least 1.
void sizeVector(int32_t w, int32_t h, int32_t divisor, float out[4]) {
    // The division drops the remainder, as the target sizes do: width 1283 with divisor 4 gives
    // 320 and 1/320, matching the quarter target exactly. The lower bound of 1 also keeps the
    // reciprocals finite for tiny frames.
    const float sw = static_cast<float>(atLeastOne(w / divisor)), sh = static_cast<float>(atLeastOne(h / divisor));
    out[0] = sw;
    out[1] = sh;
    out[2] = 1.0f / sw;
    out[3] = 1.0f / sh;
}

// One pass into target (viewport rect) with the program applied by the caller; texture
// coordinates for the rectangle of the source, by the source's own size: a size worked out
// again from the frame's would be 0 for the quarter of a view narrower than 4 pixels.
void drawPass(RenderTarget* target, const ViewRect& viewport, const RenderTarget* source, const ViewRect& rect) {
    // The target is bound before the viewport is set, and the source is used here only for its
    // size. Its texture must already be set on the program by the caller.
    dx9Context->setRenderTargets(nullptr, target->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->setViewport({viewport.x0, viewport.y0, viewport.x1, viewport.y1}, 0.0f, 1.0f);
    float a[2], b[2];
    rectToTexCoords(static_cast<float>(source->width()), static_cast<float>(source->height()), rect,
                    static_cast<float>(target->width()), static_cast<float>(target->height()), a, b);
    drawFullScreenQuad(0.5f, a, b);
}

// Gives the program already applied, or null when it cannot be used yet, so a caller can test and
// bind in one if statement and set textures and constants straight after.
ShaderProgram* ready(ShaderProgramDesc& desc) {
    ShaderProgram* program = desc.get();
    if (program == nullptr || !program->isReady()) return nullptr;
    program->apply();
    return program;
}

}  // namespace

FXDepthOfField::FXDepthOfField() : RenderEffect("DepthOfField") {
    addFloatParam("focus_z", &focusZ, 0.0f, 100.0f, 0.1f);
    addFloatParam("focal_length", &focalLength, 0.0f, 10.0f, 0.01f);
    addFloatParam("dof_size", &dofSize, 0.0f, 11.0f, 0.1f);
}

FXDepthOfField::~FXDepthOfField() { releaseTargets(); }

void FXDepthOfField::releaseTargets() {
    // Pointers are set to null as well as deleted, because fitTargets calls this in mid-life and
    // reads null as "must be made".
    for (RenderTarget*& target : targets_) {
        delete target;
        target = nullptr;
    }
}

void FXDepthOfField::fitTargets(int32_t w, int32_t h, Gpu::Format hdrFormat) {
    struct TargetShape {
        const char* name;
        int32_t divisor;
        bool hdr;
    };
    // Indexed by the Target enum, so the rows must stay in its order. A row without the hdr flag
    // gets a single-channel R32F target, since it holds a distance or blur size and not a colour.
    static constexpr TargetShape kTargetShapes[kTargetCount] = {{"CoC", 4, false},          {"CoC_Blur", 4, true},
                                                  {"Src_Blur", 1, true},      {"Src_Half_Blur", 2, true},
                                                  {"Src_Quarter_Blur", 4, true}, {"Z_Quarter_Blur", 4, false}};
    // A missing target counts as not fitting, which is how the loop below makes the whole set on
    // the first frame and after a release.
    auto fits = [&](int i) {
        return targets_[i] != nullptr &&
               targetHasSize(targets_[i], atLeastOne(w / kTargetShapes[i].divisor), atLeastOne(h / kTargetShapes[i].divisor));
    };
    // A new quarter size makes the whole set again; otherwise only a target whose own size
    // changed (the full and half sizes can change while the quarter size stays).
    if (!fits(kCoC)) releaseTargets();
    for (int i = 0; i < kTargetCount; ++i) {
        // Going from width 1280 to 1283 keeps the quarter width at 320, so only the full-size
        // target (1283) and the half-size one (641) are made again. At 1281 the half width is
        // still 640 and only the full-size one changes.
        if (fits(i)) continue;
        delete targets_[i];
        targets_[i] = new RenderTarget(atLeastOne(w / kTargetShapes[i].divisor), atLeastOne(h / kTargetShapes[i].divisor),
                                       kTargetShapes[i].hdr ? hdrFormat : Gpu::Format::R32F, kTargetShapes[i].name, 0);
    }
}

void FXDepthOfField::postProcess(RenderQueue& queue, FrameTargets& targets) {
    RenderTarget* frame = targets.hdrColor;
    if (frame == nullptr || targets.screenCopy == nullptr || targets.floatDepth == nullptr || dx9Context == nullptr)
        return;
    const int32_t w = frame->width(), h = frame->height();
    const ViewRect whole{0, 0, w, h};
    // The pipeline's scene viewport applies only when these are the pipeline's own targets; for
    // another set of targets the whole frame is processed.
    const ViewRect v = framePipeline != nullptr && framePipeline->targets() == &targets ? framePipeline->sceneViewport() : whole;
    const ViewRect v2 = scaledDownRect(v, 2), v4 = scaledDownRect(v, 4);

    // The composition at the end writes into the frame and cannot sample it at the same time, so
    // it takes the sharp picture from this copy. The copy must therefore come before the frame is
    // drawn to.
    dx9Context->copySurfaceToTexture(frame->surface(), static_cast<Gpu::Texture*>(targets.screenCopy->texture()));
    fitTargets(w, h, frame->format());
    // Each pass replaces what its target held: blending, depth and culling are switched off once
    // here and hold for all the draws below.
    dx9Context->setBlend(BlendState{});
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setDepthWrite(false);
    dx9Context->setCullMode(kCullNone);

    MaterialFrame values;
    // depthRange reads the camera values, so the camera must be filled in first.
    setFrameCamera(values, queue.camera());
    float zInfo[4], size1[4], size2[4], size4[4];
    depthRange(values, zInfo);
    sizeVector(w, h, 1, size1);
    sizeVector(w, h, 2, size2);
    sizeVector(w, h, 4, size4);
    // Four floats make one constant register. With the defaults this is (25, 2, 1, 0).
    const float config[4] = {focusZ, focalLength, dofSize, 0.0f};
    Gpu::BaseTexture* depth = targets.floatDepth->texture();
    auto tex = [this](Target t) { return targets_[t]->texture(); };
    auto show = [this](int index, Target t, const char* title) {
        if (framePipeline != nullptr) (void)framePipeline->debugShowTarget(index, targets_[t], 1.0f, title);
    };

    if (ShaderProgram* p = ready(dofCocProgram())) {
        p->setTexture(kCTexDepth, depth, false, kFilterPoint, kAddressClamp);
        p->setConstants(kCZInfo, zInfo, 1);
        p->setConstants(kCDOFConfig, config, 1);
        p->setConstants(kCSourceSize, size1, 1);
        p->setConstants(kCTargetSize, size4, 1);
        // Reads the full-size view depth over the scene rectangle and writes the quarter-size
        // rectangle. Later stages sample this target, so it has to be drawn first.
        drawPass(targets_[kCoC], v4, targets.floatDepth, v);
    }
    show(20, kCoC, "Circle of confusion");
    if (ShaderProgram* p = ready(dofBlurZProgram())) {
        p->setTexture(kZTexDepth, tex(kCoC), false, kFilterLinear, kAddressClamp);
        p->setConstants(kZZInfo, zInfo, 1);
        p->setConstants(kZSourceSize, size4, 1);
        p->setConstants(kZTargetSize, size4, 1);
        // The blur reads one quarter-size target and writes another, because a target cannot be
        // read while it is being drawn.
        drawPass(targets_[kCoCBlur], v4, targets_[kCoC], v4);
        show(21, kCoCBlur, "Blur Circle of confusion");
        // Constants stay with the device: ZInfo carries over from the pass before.
        p->setTexture(kZTexDepth, depth, false, kFilterLinear, kAddressClamp);
        p->setConstants(kZSourceSize, size4, 1);
        p->setConstants(kZTargetSize, size4, 1);
        // The same program now runs on the scene depth, so only the texture and the source
        // rectangle change: the full-size rectangle v goes into v4.
        drawPass(targets_[kZQuarterBlur], v4, targets.floatDepth, v);
        show(22, kZQuarterBlur, "Blur Z");
    }
    if (ShaderProgram* p = ready(dofBlurProgram())) {
        // The slot named for depth receives the circle of confusion here, and it stays bound for
        // all three draws of this stage.
        p->setTexture(kBTexDepth, tex(kCoC), false, kFilterLinear, kAddressClamp);
        p->setTexture(kBTexSrc, frame->texture(), false, kFilterLinear, kAddressClamp);
        p->setConstants(kBZInfo, zInfo, 1);
        p->setConstants(kBDOFConfig, config, 1);
        p->setConstants(kBSourceSize, size1, 1);
        p->setConstants(kBTargetSize, size2, 1);
        drawPass(targets_[kSrcBlur], v, frame, v);
        show(23, kSrcBlur, "blur source image");
        p->setTexture(kBTexSrc, tex(kSrcBlur), false, kFilterLinear, kAddressClamp);
        // Each level is made from the one before it and not from the frame, so the blur builds up:
        // frame to full size, full to half, half to quarter. The order of the three draws cannot
        // change.
        drawPass(targets_[kSrcHalfBlur], v2, targets_[kSrcBlur], v);
        show(24, kSrcHalfBlur, "blur full image to half size");
        p->setTexture(kBTexSrc, tex(kSrcHalfBlur), false, kFilterLinear, kAddressClamp);
        // The last step reads half size and writes quarter size, so both size constants move down
        // one level; the draws before it kept size1 and size2.
        p->setConstants(kBSourceSize, size2, 1);
        p->setConstants(kBTargetSize, size4, 1);
        drawPass(targets_[kSrcQuarterBlur], v4, targets_[kSrcHalfBlur], v2);
        show(25, kSrcQuarterBlur, "blur half image to quarter size");
    }
    if (ShaderProgram* p = ready(dofProgram())) {
        p->setTexture(kDTexSrc0, targets.screenCopy->texture(), false, kFilterLinear, kAddressClamp);
        p->setTexture(kDTexSrc1, tex(kSrcBlur), false, kFilterLinear, kAddressClamp);
        p->setTexture(kDTexSrc2, tex(kSrcHalfBlur), false, kFilterLinear, kAddressClamp);
        p->setTexture(kDTexSrc4, tex(kSrcQuarterBlur), false, kFilterLinear, kAddressClamp);
        p->setTexture(kDTexCoC, tex(kCoC), false, kFilterLinear, kAddressClamp);
        p->setTexture(kDTexCoCBlur, tex(kCoCBlur), false, kFilterLinear, kAddressClamp);
        p->setTexture(kDTexDepth, depth, false, kFilterLinear, kAddressClamp);
        p->setTexture(kDTexDepthBlur, tex(kZQuarterBlur), false, kFilterLinear, kAddressClamp);
        p->setTexture(kDTexRandom, dx9Context->defaultTextures().aoRandomVectors, false, kFilterLinear, kAddressWrap);
        p->setConstants(kDZInfo, zInfo, 1);
        p->setConstants(kDDOFConfig, config, 1);
        const float screen[4] = {static_cast<float>(w), static_cast<float>(h), 1.0f / static_cast<float>(w),
                                 1.0f / static_cast<float>(h)};
        p->setConstants(kDScreenSize, screen, 1);
        // The frame is the destination, and as the source it supplies only its size for the
        // texture coordinates. The picture itself is sampled from screenCopy, bound above.
        drawPass(frame, v, frame, v);
    }
    if (framePipeline != nullptr) (void)framePipeline->debugShowTarget(26, frame, 1.0f, "DOF Output");
}

}  // namespace Tolm_render
