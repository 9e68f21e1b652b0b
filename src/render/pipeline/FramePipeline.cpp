/*
 * Runs a frame from a filled render queue to the finished picture. A frame begins by choosing a
 * target set, which takes the render lock; sortQueue then spreads the queue over buckets, one of
 * the render methods draws them, and endFrame lets go of queue and lock. The passes share frame_,
 * which updateFrameValues refills from the queue, the targets and passId_, so it has to run again
 * after any of these change. Effects join in through hooks between the passes and hand over their
 * results by publishing targets in the current FrameTargets.
 */
#include "render/pipeline/FramePipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/math/ColorPacking.h"
#include "render/DX9Context.h"
#include "render/RenderMesh.h"
#include "render/RenderTexture.h"
#include "render/RenderWindow.h"
#include "render/effects/RenderEffect.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialVariants.h"
#include "render/pipeline/DrawHelpers.h"
#include "render/programs/FrameValues.h"
#include "render/programs/ProgramBinding.h"
#include "render/shaders/RenderLock.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

// The window hook reaches the pipeline through this pointer and does nothing while it is null.
FramePipeline* framePipeline = nullptr;
int32_t FramePipeline::debugTargetIndex = 0;

namespace {

constexpr int kBonesMatrixBinding = 8;

// A missing target becomes a null surface or texture, so optional targets can be passed on without
// a check at each use.
Gpu::Surface* surfaceOf(const RT_Common* target) { return target != nullptr ? target->surface() : nullptr; }
Gpu::BaseTexture* textureOf(const RT_Common* target) { return target != nullptr ? target->texture() : nullptr; }

// Can still yield null, when there is no context or the error material is not a Material; callers
// then skip the item.
Material* materialOrError(Material* material) {
    if (material != nullptr) return material;
    return dx9Context != nullptr ? dynamic_cast<Material*>(dx9Context->errorMaterial()) : nullptr;
}

// The world matrix, parameters and bones are passed as pointers into the item, so the result must
// not outlive it; only the colour is copied.
MaterialDraw materialDrawOf(const DrawItem& item) {
    MaterialDraw draw;
    draw.worldMatrix = item.world.data();
    draw.overrides = item.parameters;
    std::copy(item.color, item.color + 4, draw.objectColor);
    draw.streamBits = item.mesh != nullptr ? item.mesh->streamFlags[0] : 0;
    draw.skin = item.bones;
    return draw;
}

// Elements 3, 7 and 11 are the translation of the row-major 3x4 matrix. The square is enough for
// ordering and saves the root.
float squaredDistance(const Tolm::Vec3& from, const Tolm::Matrix34& world) {
    const float* m = world.data();
    const float dx = m[3] - from.x, dy = m[7] - from.y, dz = m[11] - from.z;
    return dx * dx + dy * dy + dz * dz;
}

// std::sort keeps no order among equals, so equal distances fall back on the item's address. That
// makes the order definite and stops coplanar items from swapping places while the queue's layout
// stays the same.
void sortByKey(std::vector<BucketEntry>& bucket) {
    std::sort(bucket.begin(), bucket.end(), [](const BucketEntry& a, const BucketEntry& b) {
        if (a.key != b.key) return a.key < b.key;
        return std::less<const DrawItem*>()(a.item, b.item);
    });
}

// Puts items of one material next to each other, which saves state changes; the order between
// materials has no meaning, and the distance order is lost.
void sortByMaterial(std::vector<BucketEntry>& bucket) {
    std::sort(bucket.begin(), bucket.end(), [](const BucketEntry& a, const BucketEntry& b) {
        if (a.item->material != b.item->material) return std::less<const Material*>()(a.item->material, b.item->material);
        return std::less<const DrawItem*>()(a.item, b.item);
    });
}

// The open flag lives in the context and is shared with draw2D, so nested use opens the device's
// scene once.
void beginScene() {
    if (dx9Context->sceneOpen()) return;
    (void)dx9Context->device()->beginScene();
    dx9Context->setSceneOpen(true);
}

void endScene() {
    if (!dx9Context->sceneOpen()) return;
    (void)dx9Context->device()->endScene();
    dx9Context->setSceneOpen(false);
}

}  // namespace

// Reads the context and its program sets in the initialiser list, so both must exist before a
// pipeline is made.
FramePipeline::FramePipeline(const RenderConfig& config)
    : config_(config),
      lightPass_(std::make_unique<ShadowMapTargets>(this, config)),
      zPass_(*dx9Context->programs().zPass),
      aPass_(*dx9Context->programs().aPass),
      objectId_(*dx9Context->programs().objectId),
      quad3D_(*dx9Context->programs().quad3D),
      quad2D_(*dx9Context->programs().quad2D),
      simpleDeferred_(*dx9Context->programs().simpleDeferred) {
    // The skin pointer travels through the materials untyped; whatever is put into DrawItem::bones
    // must therefore be a BonePalette.
    frame_.bindBones = [](const ShaderProgram& program, const void* skin) {
        bindBonePalette(program, kBonesMatrixBinding, static_cast<const BonePalette*>(skin));
    };
    // GL samples a texture unit with nothing bound as 0, which would read as exposure 0.
    whiteTexel_ = dx9Context->device()->createTexture(1, 1, 1, 0, Gpu::Format::R32F, Gpu::Pool::Managed);
    // The single texel is set to 1.0, the neutral exposure. If the texture could not be made,
    // whiteTexel_ stays null and hdrConfigTexture can return null.
    if (whiteTexel_ != nullptr) {
        Gpu::LockedRect locked{};
        if (whiteTexel_->lockRect(0, locked, nullptr, 0) == Gpu::Result::Ok) {
            const float one = 1.0f;
            std::memcpy(locked.bits, &one, sizeof(one));
            whiteTexel_->unlockRect(0);
        }
    }
    // Goes through the global pointer rather than a captured this, so the hook always meets the
    // pipeline that is current when the window goes.
    RenderWindow::setForgetHook([](RenderWindow* window) {
        if (framePipeline != nullptr) framePipeline->forgetWindow(window);
    });
}

// The hook is removed first, so that no window can call back while the target sets are being
// destroyed. A frame that was not ended still gives its lock back here.
FramePipeline::~FramePipeline() {
    RenderWindow::setForgetHook(nullptr);
    frameTargetSets().clear();
    targets_ = nullptr;
    if (whiteTexel_ != nullptr) whiteTexel_->release();
    if (holdsRenderLock_) unlockRender();
}

// Finds or makes the target set of the window and takes the render lock. On false no lock was
// taken and the earlier target stays chosen. After true, endFrame must come before another target
// is set, because holdsRenderLock_ remembers a single lock.
bool FramePipeline::setTargetWindow(RenderWindow* window) {
    if (window == nullptr || window->backBuffer() == nullptr) return false;
    FrameTargets* found = nullptr;
    for (auto& set : frameTargetSets()) {
        // The second window check passes over a set whose final colour target no longer belongs to
        // this window.
        if (set->window == window && set->finalColor != nullptr && set->finalColor->window() == window) {
            found = set.get();
            break;
        }
    }
    if (found == nullptr) {
        auto set = std::make_unique<FrameTargets>();
        set->window = window;
        set->finalColor = new RenderTarget(window, "Back buffer", 0);
        set->depth = new DepthStencilSurface(window);
        set->width = set->finalColor->width();
        set->height = set->finalColor->height();
        set->create(config_);
        found = set.get();
        frameTargetSets().push_back(std::move(set));
    }
    targets_ = found;
    width_ = static_cast<uint32_t>(found->width);
    height_ = static_cast<uint32_t>(found->height);
    targetIsTexture_ = false;
    lockRender();
    holdsRenderLock_ = true;
    return true;
}

// Sets for textures are shared by size: six 512x512 cube faces drawn one after another use one
// set, with only the final colour pointed at the new face. The texture must not be null. As with a
// window, the render lock is held until endFrame.
void FramePipeline::setTargetTexture(RenderTexture* texture, int32_t face) {
    const int32_t width = texture->getWidth(), height = texture->getHeight();
    FrameTargets* found = nullptr;
    for (auto& set : frameTargetSets()) {
        if (set->window == nullptr && set->width == width && set->height == height) {
            found = set.get();
            break;
        }
    }
    if (found != nullptr) {
        found->finalColor->retarget(texture, face, 0);
    } else {
        auto set = std::make_unique<FrameTargets>();
        set->width = width;
        set->height = height;
        set->finalColor = new RenderTarget(texture, face, "Color RTT", 0);
        set->depth = new DepthStencilSurface(width, height, Gpu::Format::D24S8, "Depth RTT");
        set->create(config_);
        found = set.get();
        frameTargetSets().push_back(std::move(set));
    }
    targets_ = found;
    width_ = static_cast<uint32_t>(width);
    height_ = static_cast<uint32_t>(height);
    targetIsTexture_ = true;
    lockRender();
    holdsRenderLock_ = true;
}

// Draws into the targets of the frame before. It fails when none were chosen yet or when their
// window has been forgotten since.
bool FramePipeline::reuseTargets() {
    if (targets_ == nullptr) return false;
    lockRender();
    holdsRenderLock_ = true;
    return true;
}

// The target sets are kept for later frames, but a texture is detached from its set, so the set
// does not hold on to the caller's texture. The buckets still point into the queue and must not be
// read again before the next sortQueue clears them.
void FramePipeline::endFrame() {
    if (targetIsTexture_ && targets_ != nullptr && targets_->finalColor != nullptr)
        targets_->finalColor->retarget(nullptr, -1, 0);
    queue_ = nullptr;
    if (holdsRenderLock_) {
        // Cleared while the lock is still held, as another thread may start its frame the moment
        // it is released.
        holdsRenderLock_ = false;
        unlockRender();
    }
}

// Frees the targets of a window that is going away, and clears targets_ first if it points at
// them.
void FramePipeline::forgetWindow(RenderWindow* window) {
    auto& sets = frameTargetSets();
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (sets[i]->window != window) continue;
        if (targets_ == sets[i].get()) targets_ = nullptr;
        // The last set fills the gap, as order does not matter to the searches. The sets
        // themselves do not move in memory, only their owning pointers, so targets_ stays valid
        // for any other set. If the gap is the last place, the self-move leaves the pointer as it
        // was and pop_back frees the set.
        sets[i] = std::move(sets.back());
        sets.pop_back();
        return;
    }
}

// Any index other than the opaque and alpha-tested ones means the blended bucket.
const std::vector<const QuadSortRecord*>& FramePipeline::quadBucket(int index) const {
    return quadBuckets_[index == kQuadBucketOpaque ? 0 : index == kQuadBucketAlphaTest ? 1 : 2];
}

// This is the colour target holding depth as a number, not the depth-stencil surface used for
// testing.
Gpu::BaseTexture* FramePipeline::depthTexture() const {
    return targets_ != nullptr ? textureOf(targets_->floatDepth) : nullptr;
}

// Prepares everything the render methods read from the queue. Buckets and sunLight_ keep pointers
// into it, so the queue must stay alive and its item lists unchanged until the frame has ended.
// The drawing states are also put to known values here.
void FramePipeline::sortQueue(RenderQueue* queue) {
    queue_ = queue;
    const float t = queue->time();
    time_[0] = t;
    time_[1] = std::sin(t);
    time_[2] = std::cos(t);
    time_[3] = 1.0f;
    for (auto& bucket : buckets_) bucket.clear();
    for (auto& bucket : quadBuckets_) bucket.clear();

    const Tolm::Vec3& eye = queue->camera().frustum.position;
    for (const DrawItem& item : queue->drawItems()) {
        // Items with a bucket number out of range are left out of the frame without a message.
        if (item.bucket < 0 || item.bucket > kBucketAmbientBox) continue;
        float key = squaredDistance(eye, item.world);
        // A negated key makes the ascending sort run far to near, as blending needs: squared
        // distances 4 and 25 become -4 and -25, so the farther item comes first. The other buckets
        // run near to far, which lets depth testing reject hidden pixels early.
        if (item.bucket == kBucketBlended || item.bucket == kBucketAlphaDepthWrite) key = -key;
        buckets_[item.bucket].push_back({key, &item});
    }
    // Buckets not listed keep the order of the queue.
    for (int b : {0, 1, 2, 4, 5}) sortByKey(buckets_[b]);

    for (const QuadSortRecord& record : queue->quadRecords()) {
        // A blend mode outranks the alpha test flag: a quad with both goes to the blended bucket.
        if (record.blendMode != 0)
            quadBuckets_[2].push_back(&record);
        else if ((record.quadFlags & kQuadAlphaTest) != 0)
            quadBuckets_[1].push_back(&record);
        else
            quadBuckets_[0].push_back(&record);
    }
    // Farthest first, with the address deciding between equal distances.
    std::sort(quadBuckets_[2].begin(), quadBuckets_[2].end(), [](const QuadSortRecord* a, const QuadSortRecord* b) {
        if (a->distanceSquared != b->distanceSquared) return a->distanceSquared > b->distanceSquared;
        return std::less<const QuadSortRecord*>()(a, b);
    });

    // The search does not stop at a hit, so the last directional light with a positive colour
    // component becomes the sun; black ones do not count.
    sunLight_ = nullptr;
    for (int32_t i = 0; i < queue->lightCount(); ++i) {
        const QueuedLight& light = queue->light(i);
        const Tolm::Vec3& c = light.desc.color;
        if (light.desc.directional != 0 && (c.x > 0 || c.y > 0 || c.z > 0)) sunLight_ = &light;
    }

    dx9Context->setBlend(BlendState{});
    dx9Context->setAlphaTest(AlphaTestState{});
    dx9Context->setMirror(false);
    dx9Context->setCullMode(kCullClockwise);
    stencilReference_ = 2;
}

// Walks the effect list from back to front, so the effect added last runs first at each hook.
void FramePipeline::runHook(Hook hook) {
    const auto& effects = queue_->effects();
    for (auto it = effects.rbegin(); it != effects.rend(); ++it) {
        if (*it != nullptr) ((*it)->*hook)(*queue_, *targets_);
    }
}

// In Direct3D 9 a new first target resets the viewport to its full size, so passes that draw into
// a part of it call setViewport after this, not before.
void FramePipeline::bind(Gpu::Surface* depth, RenderTarget* c0, RenderTarget* c1, RenderTarget* c2) {
    dx9Context->setRenderTargets(depth, surfaceOf(c0), surfaceOf(c1), surfaceOf(c2), nullptr, false);
}

void FramePipeline::setViewport(const ViewRect& rect) {
    dx9Context->setViewport({rect.x0, rect.y0, rect.x1, rect.y1}, 0.0f, 1.0f);
}

// Falls back on the white texel, so that programs reading the exposure get 1 when no target was
// published.
Gpu::BaseTexture* FramePipeline::hdrConfigTexture() {
    Gpu::BaseTexture* texture = targets_ != nullptr ? textureOf(targets_->hdrConfig) : nullptr;
    return texture != nullptr ? texture : whiteTexel_;
}

// Copies the state of the frame into frame_, from which the programs take their values. Call it
// after setting passId_ and after hooks that may have published a target or changed the settings;
// until then the programs see the old ones. A queue and targets must be set.
void FramePipeline::updateFrameValues() {
    setFrameCamera(frame_, queue_->camera());
    frame_.passId = passId_;
    std::copy(time_, time_ + 4, frame_.time);
    const QueueFrameSettings& settings = queue_->settings();
    frame_.ambient = settings.ambientPass != 0;
    frame_.distanceFog = settings.distanceFog != 0;
    frame_.fogMap = settings.fogMap != 0;
    std::copy(settings.ambient, settings.ambient + 4, frame_.ambientParams);
    std::copy(settings.fogColor, settings.fogColor + 3, frame_.fogColor);
    frame_.fogStart = settings.distanceFogStart;
    frame_.fogEnd = settings.distanceFogEnd;
    frame_.fogMaximum = settings.distanceFogMaximum;
    frame_.lightBuffer = textureOf(targets_->light);
    frame_.normalBuffer = textureOf(targets_->normal);
    frame_.hdrConfig = hdrConfigTexture();
    frame_.ambientMap = textureOf(targets_->ambient);
    frame_.fogTexture = textureOf(targets_->fog);
    frame_.screenCopy = textureOf(targets_->screenCopy);
    frame_.depthTexture = depthTexture();
    frame_.alphaAccumulation = textureOf(targets_->alphaAccumulation);
    frame_.targetWidth = static_cast<float>(width_);
    frame_.targetHeight = static_cast<float>(height_);
    // Without a sun the colour and direction of an earlier frame stay in place, so readers have to
    // check hasSunLight first.
    frame_.hasSunLight = sunLight_ != nullptr;
    if (sunLight_ != nullptr) {
        const Tolm::LightDesc& sun = sunLight_->desc;
        frame_.sunColor[0] = sun.color.x;
        frame_.sunColor[1] = sun.color.y;
        frame_.sunColor[2] = sun.color.z;
        frame_.sunColor[3] = sun.intensity;
        frame_.sunDirection[0] = sun.direction.x;
        frame_.sunDirection[1] = sun.direction.y;
        frame_.sunDirection[2] = sun.direction.z;
    }
    // Programs upload frame values when they become current: forget which one is.
    dx9Context->resetStateCache();
}

void FramePipeline::setItemCull(const DrawItem& item) {
    const bool twoSided = item.material != nullptr && (item.material->flags() & kMaterialTwoSided) != 0;
    dx9Context->setCullMode(twoSided ? kCullNone : kCullClockwise);
}

void FramePipeline::drawMesh(const DrawItem& item) {
    if (item.mesh != nullptr) item.mesh->drawPart(item.part);
}

// The usual way to draw one mesh in the current pass: the material picks its program from frame_,
// which must already hold the right pass id. Without a material the error material is used.
void FramePipeline::applyAndDraw(const DrawItem& item) {
    Material* material = materialOrError(item.material);
    if (material == nullptr) return;
    setItemCull(item);
    material->apply(frame_, materialDrawOf(item));
    drawMesh(item);
}

// Takes one of three ways: unlit materials leave no depth or normal, materials with their own
// depth handling are drawn with their own program, and the rest, including items without a
// material, share the general depth program.
void FramePipeline::depthPassItem(const DrawItem& item) {
    Material* material = item.material;
    if (material != nullptr && (material->flags() & kMaterialNoLight) != 0) return;
    if (material != nullptr && (material->flags() & kMaterialCustomZ) != 0) {
        applyAndDraw(item);
        return;
    }
    setItemCull(item);
    const int streamBits = item.mesh != nullptr ? item.mesh->streamFlags[0] : 0;
    if (zPass_.apply(frame_, streamBits, material, item)) drawMesh(item);
}

void FramePipeline::drawQuads(int bucket, int32_t flagMask, bool depthPass) {
    drawQuadBucket(quadBucket(bucket), *queue_, quad3D_, frame_, static_cast<float>(width_),
                   static_cast<float>(height_), flagMask, depthPass);
}

void FramePipeline::copyToScreenCopy(RenderTarget* source) {
    if (source == nullptr || targets_->screenCopy == nullptr) return;
    (void)dx9Context->device()->stretchRect(source->surface(), nullptr, targets_->screenCopy->surface(), nullptr,
                                            Gpu::Filter::Point);
}

// Forgets what effects published in the last frame, so it has to run before the beginFrame hook,
// where they may publish again.
void FramePipeline::startFrame(const ViewRect& scene, const ViewRect& overlay) {
    FrameTargets& t = *targets_;
    downsampledDrawn_ = false;
    t.downsampled = nullptr;
    t.downsampledDepthRead = false;
    t.fog = nullptr;
    t.hdrConfig = nullptr;
    // Ambient boxes are drawn by the ambient pass, so their presence switches it on even if the
    // settings did not.
    if (!buckets_[kBucketAmbientBox].empty()) queue_->settings().ambientPass = 1;
    // The addresses are kept, not the rectangles: the caller's two rectangles must live until the
    // frame is drawn.
    sceneViewport_ = &scene;
    overlayViewport_ = &overlay;
    halfViewport_ = scaledDownRect(scene, 2);
    quarterViewport_ = scaledDownRect(scene, 4);
}

void FramePipeline::publishNeutralExposure() {
    // An effect that published its exposure keeps it; otherwise the neutral white one.
    FrameTargets& t = *targets_;
    if (t.hdrConfigTarget != nullptr && t.hdrConfig == nullptr) {
        bind(nullptr, t.hdrConfigTarget);
        // White is 1 in each channel, the same neutral value as the white texel.
        dx9Context->clear(true, false, false, 0xFFFFFFFF, 1.0f, 0);
        t.hdrConfig = t.hdrConfigTarget;
    }
}

// Gives the effects their hooks in the order of renderFrame, but draws nothing of the scene
// between them. Every hook after beginFrame runs with kPassColor, including afterDepthPass.
void FramePipeline::runEffectHooks(const ViewRect& scene) {
    if (queue_ == nullptr || targets_ == nullptr || dx9Context == nullptr) return;
    startFrame(scene, scene);
    runHook(&RenderEffect::beginFrame);
    publishNeutralExposure();
    hdrResolve_ = targets_->hdrColor != targets_->finalColor;
    passId_ = kPassColor;
    updateFrameValues();
    runHook(&RenderEffect::afterDepthPass);
    runHook(&RenderEffect::afterLighting);
    runHook(&RenderEffect::beforeColorPass);
    runHook(&RenderEffect::postProcess);
    runHook(&RenderEffect::endFrame);
    dx9Context->unbindAll();
}

// Draws the whole frame in a fixed order: depth and normals, lights, ambient, colour, effects,
// conversion to the final target, debug lines and 2D overlay. Each stage reads what earlier ones
// left in the targets, so stages cannot be swapped freely. It expects a target and a sorted queue,
// and returns without drawing if either is missing.
void FramePipeline::renderFrame(const ViewRect& scene, const ViewRect& overlay) {
    if (queue_ == nullptr || targets_ == nullptr || dx9Context == nullptr) return;
    FrameTargets& t = *targets_;
    Gpu::Surface* depth = surfaceOf(t.depth);

    // 1-4: frame start, hook 3, stereo, exposure.
    startFrame(scene, overlay);
    runHook(&RenderEffect::beginFrame);
    const QueueFrameSettings& settings = queue_->settings();
    if (settings.stereoSeparation != 0.0f) {
        RenderCamera& main = const_cast<RenderCamera&>(queue_->camera());
        // The new matrices go into locals because set overwrites the camera they are computed
        // from. The first eye replaces the queue's main camera; the second goes into its second
        // camera.
        Tolm::Matrix44 projection1, projection2;
        Tolm::Matrix34 view1, view2;
        stereoCameras(main.projection, main.view, settings.stereoConvergence, settings.stereoSeparation, projection1,
                      view1, projection2, view2);
        main.set(view1, projection1);
        queue_->secondCamera().set(view2, projection2);
    }
    publishNeutralExposure();

    // 5-6.
    passId_ = kPassColor;
    const float* v = queue_->camera().view.data();
    // Determinant of the view's 3x3 part. It is negative for a mirrored view, for instance -1 for
    // a flip of x alone, where triangles wind the other way round and culling must follow.
    const float determinant = v[0] * (v[5] * v[10] - v[6] * v[9]) - v[1] * (v[4] * v[10] - v[6] * v[8]) +
                              v[2] * (v[4] * v[9] - v[5] * v[8]);
    dx9Context->setMirror(determinant < 0.0f);
    // With a separate HDR target the picture must be converted at the end; otherwise the colour
    // pass draws straight into the final target.
    hdrResolve_ = t.hdrColor != t.finalColor;
    passId_ = kPassDepth;
    dx9Context->setBlend(BlendState{});
    updateFrameValues();
    if (overlayOnly(scene)) {
        drawOverlayOnly(overlay);
        return;
    }

    // 7: G-buffer clear, far distance into "FloatDepth" (a clear where a full-screen fill would
    // write the same values at many times the cost).
    bind(depth, t.normal);
    dx9Context->clear(true, true, true, 0, 1.0f, 0);
    bind(depth, t.floatDepth);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setColorWriteMask(15);
    dx9Context->setDepthWrite(false);
    dx9Context->setCullMode(kCullNone);
    const float far = queue_->camera().frustum.zFar;
    // The far distance, say 1000, does not fit into the packed 8-bit colour that clear takes, so
    // it goes through clearTargets as floats. Depth is bound alone for this, as the normal target
    // needs another clear value.
    const float farColor[4] = {far, far, far, far};
    dx9Context->clearTargets(farColor);
    bind(depth, t.normal, t.floatDepth);

    // 8: depth and normal pass.
    beginScene();
    setViewport(scene);
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
    dx9Context->setDepthWrite(true);
    // Still sorted near to far here; grouping by material waits until depth is complete.
    for (const BucketEntry& e : buckets_[kBucketSolid]) depthPassItem(*e.item);
    for (int b : {kBucketAlphaTest, kBucketDeferredAlphaTest})
        for (const BucketEntry& e : buckets_[b]) depthPassItem(*e.item);
    if (!quadBuckets_[0].empty() || !quadBuckets_[1].empty()) {
        // Only quads with flag 1 leave depth and normals; the colour pass draws the rest of these
        // two buckets as well.
        drawQuads(kQuadBucketOpaque, 1, true);
        drawQuads(kQuadBucketAlphaTest, 1, true);
    }
    // Decals change the normals of the surface below and nothing else: alpha is masked out, depth
    // is not written, and the float depth target is unbound.
    dx9Context->setColorWriteMask(7);
    dx9Context->setDepthWrite(false);
    bind(depth, t.normal);
    setViewport(scene);
    for (const BucketEntry& e : buckets_[kBucketDecal]) depthPassItem(*e.item);
    dx9Context->setColorWriteMask(15);

    // 9: alpha with depth write.
    if (!buckets_[kBucketAlphaDepthWrite].empty()) {
        // First round over these objects: depth is tested but not written, so that overlapping
        // layers all reach the accumulation target, which starts out white.
        bind(depth, t.alphaAccumulation);
        dx9Context->clear(true, false, false, 0xFFFFFFFF, 1.0f, 0);
        setViewport(scene);
        dx9Context->setBlend({true, 0, 0, 2, 0, 4});
        dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
        dx9Context->setDepthWrite(false);
        for (const BucketEntry& e : buckets_[kBucketAlphaDepthWrite]) {
            const DrawItem& item = *e.item;
            setItemCull(item);
            const int streamBits = item.mesh != nullptr ? item.mesh->streamFlags[0] : 0;
            if (aPass_.apply(frame_, streamBits, item.material, item)) drawMesh(item);
        }
        // Second round: the objects write their normals and distances, but their depth goes into
        // the secondary buffer, so the main depth buffer stays without them for the passes that
        // follow.
        dx9Context->setRenderTargets(surfaceOf(t.depthSecondary), surfaceOf(t.normal), surfaceOf(t.floatDepth), nullptr,
                                     nullptr, false);
        dx9Context->clear(false, true, false, 0, 1.0f, 0);
        setViewport(scene);
        dx9Context->setBlend(BlendState{});
        dx9Context->setDepthWrite(true);
        for (const BucketEntry& e : buckets_[kBucketAlphaDepthWrite]) applyAndDraw(*e.item);
    }
    endScene();

    // 10-12.
    bind(depth, t.normal);
    // Depth and normals are complete here, and the lights have not been drawn yet.
    runHook(&RenderEffect::afterDepthPass);
    LightPass::drawLights(lightPass_.get(), t, scene, queue_->lightList());

    // 13: half-size depth and normal, for the frame's readers only: an effect that published
    // its half-size target or reads "Downsampled Z", and the ambient boxes' depth test.
    const bool downsampledRead =
        t.downsampled != nullptr || t.downsampledDepthRead || !buckets_[kBucketAmbientBox].empty();
    // The flag keeps this to one run per frame, and the step is skipped when nobody reads the
    // result.
    if (!downsampledDrawn_ && downsampledRead) {
        downsampledDrawn_ = true;
        bind(surfaceOf(t.downsampledDepth), t.downsampled);
        setViewport(halfViewport_);
        dx9Context->setBlend(BlendState{});
        dx9Context->clear(false, true, true, 0, 1.0f, 0);
        dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
        dx9Context->setDepthWrite(true);
        // Without a published colour target the quad is drawn for its depth alone.
        dx9Context->setColorWriteMask(t.downsampled != nullptr ? 15 : 0);
        if (applyDownsampleProgram(frame_, depthTexture(), textureOf(t.normal), settings.ambientOcclusion,
                                   static_cast<float>(width_), static_cast<float>(height_))) {
            float a[2], b[2];
            rectToTexCoords(static_cast<float>(width_), static_cast<float>(height_), scene, static_cast<float>(width_),
                            static_cast<float>(height_), a, b);
            drawFullScreenQuad(0.0f, a, b);
        }
    }

    // 14-16.
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
    // The light and half-size steps leave their own states behind. Depth stays read-only from here
    // on, since the depth pass has already filled it.
    dx9Context->setDepthWrite(false);
    dx9Context->setColorWriteMask(15);
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                           Gpu::StencilOp::Keep, 0xFF);
    passId_ = kPassColor;
    // Needed for the new pass id and for targets the hooks may have published since the depth
    // pass.
    updateFrameValues();
    if (settings.ambientPass != 0) drawAmbient();
    runHook(&RenderEffect::afterLighting);
    runHook(&RenderEffect::beforeColorPass);

    // 17-19.
    for (int b = 0; b <= kBucketDecal; ++b) sortByMaterial(buckets_[b]);
    // The two hooks just before may have published more, such as the fog target.
    updateFrameValues();
    colorPass();
    dx9Context->setCullMode(kCullNone);
    beginScene();
    // Blended quads come after all meshes of the colour pass, and are not sorted together with the
    // blended ones.
    drawQuads(kQuadBucketBlended, 0, false);
    endScene();

    // 20-22.
    runHook(&RenderEffect::postProcess);
    dx9Context->setCullMode(kCullClockwise);
    // Effects have worked on the HDR picture by now. The conversion covers the whole target, so
    // the bands around the view can be cleared only after it, and the overlay, which may reach
    // into them, comes later still.
    if (hdrResolve_) drawHdrToLdr();
    clearWindowBands(scene);

    // 23-24: debug lines and the 2D overlay.
    setViewport(overlay);
    bind(depth, t.finalColor);
    setViewport(scene);
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
    dx9Context->setDepthWrite(false);
    // The three calls split the lines without overlap: neither 4 nor 16 set goes here, 16 without
    // 4 becomes ribbons, and any line with 4 is drawn last.
    drawDebugLines(20, 0, queue_->camera());
    drawDebugRibbons(20, 16);
    drawDebugLines(4, 4, queue_->camera());
    setViewport(overlay);
    draw2D();

    // 25-26.
    runHook(&RenderEffect::endFrame);
    dx9Context->unbindAll();
}

// Tells whether the short path gives the same picture as the full one: nothing but 2D quads
// queued, no picture to keep, and a clear colour that comes through unchanged.
bool FramePipeline::overlayOnly(const ViewRect& scene) const {
    const RenderQueue& q = *queue_;
    if (!q.drawItems().empty() || !q.quadRecords().empty() || !q.lines().empty() || !q.effects().empty() ||
        q.lightCount() != 0)
        return false;
    if ((q.flags() >> 8) != 0) return false;  // the last picture is kept under this one
    // Outside the scene's viewport the HDR to LDR pass would bring back what the HDR target
    // held from before.
    if (scene.x0 != 0 || scene.y0 != 0 || scene.x1 != static_cast<int32_t>(width_) ||
        scene.y1 != static_cast<int32_t>(height_))
        return false;
    // Through the HDR to LDR curve x e / (1 + x e) only black stays exactly what it was.
    const uint32_t clear = q.settings().clearColor;
    // A channel of 0.5 at exposure 1 would come out as 0.5 / 1.5, about 0.33, so with a separate
    // HDR target any colour but black needs the full path. Alpha is ignored: 0xFF000000 counts as
    // black.
    return !hdrResolve_ || (clear & 0xFFFFFFu) == 0;
}

void FramePipeline::drawOverlayOnly(const ViewRect& overlay) {
    // What the 3D passes leave for the overlay: the back buffer the colour of the cleared scene,
    // the depth and stencil cleared, and the states the overlay relies on.
    FrameTargets& t = *targets_;
    bind(surfaceOf(t.depth), t.finalColor);
    setViewport(*sceneViewport_);
    dx9Context->setColorWriteMask(15);
    dx9Context->clear(true, true, true, queue_->settings().clearColor, 1.0f, 0);
    dx9Context->setBlend(BlendState{});
    dx9Context->setAlphaTest(AlphaTestState{});
    dx9Context->setCullMode(kCullClockwise);
    setViewport(overlay);
    passId_ = kPassColor;
    // draw2D starts from a copy of frame_, so the values have to be current before it.
    updateFrameValues();
    draw2D();
    dx9Context->unbindAll();
}

// Fills the ambient target with the general ambient colour and then draws each ambient box over
// the pixels whose scene point lies inside it.
void FramePipeline::drawAmbient() {
    FrameTargets& t = *targets_;
    const float* a = queue_->settings().ambient;
    const uint32_t color = Tolm::packColor(a[0], a[1], a[2], 1.0f);
    // Without boxes the clear is the whole result, and neither the half-size depth nor a scene is
    // needed.
    if (buckets_[kBucketAmbientBox].empty()) {
        bind(nullptr, t.ambient);
        dx9Context->clear(true, false, false, color, 1.0f, 0);
        return;
    }
    bind(surfaceOf(t.downsampledDepth), t.ambient);
    // Depth is kept, as the boxes are tested against it. The stencil starts in the middle of its
    // range, so counting down from it cannot hit 0.
    dx9Context->clear(true, false, true, color, 1.0f, 128);
    setViewport(halfViewport_);
    dx9Context->setBlend(BlendState{});
    // Passes where a box face lies behind the scene, which is what the counting below relies on.
    dx9Context->setDepthTest(true, Gpu::Cmp::Greater);
    dx9Context->setDepthWrite(false);
    using Op = Gpu::StencilOp;
    beginScene();
    for (const BucketEntry& e : buckets_[kBucketAmbientBox]) {
        const DrawItem& item = *e.item;
        Material* material = materialOrError(item.material);
        if (material == nullptr) continue;
        material->apply(frame_, materialDrawOf(item));
        dx9Context->setColorWriteMask(0);
        dx9Context->setCullMode(kCullClockwise);
        // Counts up where the front of the box is behind the scene, then down where its back is.
        // In front of the box both happen and 128 stays; beyond it neither does; inside only the
        // back counts, leaving 127.
        dx9Context->setStencil(true, Gpu::Cmp::Always, 0, 0xFF, Op::Keep, Op::Keep, Op::Incr, 0xFF);
        drawMesh(item);
        dx9Context->setCullMode(kCullCounterClockwise);
        dx9Context->setStencil(true, Gpu::Cmp::Always, 0, 0xFF, Op::Keep, Op::Keep, Op::Decr, 0xFF);
        drawMesh(item);
        dx9Context->setColorWriteMask(15);
        // Draws where 128 is greater than the stencil, that is at 127, inside the box. Replace in
        // all three outcomes writes 128 back, so the next box starts from the same value.
        dx9Context->setStencil(true, Gpu::Cmp::Greater, 128, 0xFF, Op::Replace, Op::Replace, Op::Replace, 0xFF);
        drawMesh(item);
    }
    endScene();
    dx9Context->setColorWriteMask(15);
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Op::Keep, Op::Keep, Op::Keep, 0xFF);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setBlend(BlendState{});
}

// Draws the lit scene over the finished depth buffer: solid, alpha-tested and deferred items,
// decals and unblended quads, then blended meshes. Blended quads follow in renderFrame.
void FramePipeline::colorPass() {
    FrameTargets& t = *targets_;
    Gpu::Surface* depth = surfaceOf(t.depth);
    bind(depth, t.hdrColor);
    setViewport(*sceneViewport_);
    dx9Context->setDepthWrite(false);
    const bool keepPicture = (queue_->flags() >> 8) != 0;
    if (keepPicture) {
        // The earlier picture exists only in the final target, so it is copied and converted back
        // into the HDR one. When both are the same target it is already in place.
        if (t.finalColor != t.hdrColor) {
            (void)dx9Context->device()->stretchRect(surfaceOf(t.finalColor), nullptr, surfaceOf(t.screenLdrMultipass),
                                                    nullptr, Gpu::Filter::Point);
            dx9Context->setDepthTest(false, Gpu::Cmp::Always);
            ShaderProgram* program = ldrToHdrProgram().get();
            if (program != nullptr && program->isReady()) {
                program->apply();
                program->setTexture(0, textureOf(t.screenLdrMultipass), false, kFilterPoint, kAddressClamp);
                program->setTexture(1, hdrConfigTexture(), false, kFilterPoint, kAddressClamp);
                // Half a texel of offset lines texels up with pixels: at a width of 1280 u runs
                // from 0.000390625 to 1.000390625.
                const float a[2] = {0.5f / width_, 0.5f / height_}, b[2] = {1 + a[0], 1 + a[1]};
                drawFullScreenQuad(0.5f, a, b);
            }
        }
    } else {
        dx9Context->clear(true, false, false, queue_->settings().clearColor, 1.0f, 0);
    }
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
    beginScene();
    for (const BucketEntry& e : buckets_[kBucketSolid]) applyAndDraw(*e.item);
    // The depth pass has already cut the holes, so only pixels with exactly its depth are drawn.
    // Both passes must therefore compute the same position for a vertex.
    dx9Context->setDepthTest(true, Gpu::Cmp::Equal);
    for (const BucketEntry& e : buckets_[kBucketAlphaTest]) applyAndDraw(*e.item);
    if (!buckets_[kBucketDeferredAlphaTest].empty()) {
        using Op = Gpu::StencilOp;
        bind(depth, t.screenCopy);
        setViewport(*sceneViewport_);
        // These items are drawn into the screen copy first. The stencil is cleared to 1 and set to
        // 0 where they draw, because the target is not cleared and may hold anything elsewhere.
        dx9Context->clear(false, false, true, 0, 1.0f, 1);
        dx9Context->setStencil(true, Gpu::Cmp::Always, 0, 0xFF, Op::Keep, Op::Keep, Op::Replace, 0xFF);
        for (const BucketEntry& e : buckets_[kBucketDeferredAlphaTest]) applyAndDraw(*e.item);
        dx9Context->setDepthTest(false, Gpu::Cmp::Always);
        bind(depth, t.hdrColor);
        setViewport(*sceneViewport_);
        dx9Context->setAlphaTest(AlphaTestState{});
        // Lets the full-screen quad touch only the pixels marked 0, so old contents of the screen
        // copy do not reach the HDR target.
        dx9Context->setStencil(true, Gpu::Cmp::NotEqual, 1, 0xFF, Op::Keep, Op::Keep, Op::Keep, 0xFF);
        dx9Context->setCullMode(kCullNone);
        if (simpleDeferred_.apply(frame_)) {
            float a[2], b[2];
            rectToTexCoords(static_cast<float>(width_), static_cast<float>(height_), *sceneViewport_,
                            static_cast<float>(width_), static_cast<float>(height_), a, b);
            drawFullScreenQuad(0.0f, a, b);
        }
        dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Op::Keep, Op::Keep, Op::Keep, 0xFF);
    }
    // Decals have no depth of their own in the buffer, so the exact comparison would reject them.
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
    for (const BucketEntry& e : buckets_[kBucketDecal]) applyAndDraw(*e.item);
    if (!quadBuckets_[0].empty() || !quadBuckets_[1].empty()) {
        dx9Context->setCullMode(kCullNone);
        drawQuads(kQuadBucketOpaque, 0, false);
        drawQuads(kQuadBucketAlphaTest, 0, false);
    }
    bool copied = false;
    for (int b : {kBucketBlended, kBucketAlphaDepthWrite}) {
        for (const BucketEntry& e : buckets_[b]) {
            // Such a material reads the picture behind it. The copy is taken once, just before the
            // first one, and so holds the opaque scene and the blended items drawn up to then, but
            // none drawn later.
            if (!copied && e.item->material != nullptr && e.item->material->drawClass() == kClassDuDv) {
                copied = true;
                endScene();
                copyToScreenCopy(t.hdrColor);
                beginScene();
            }
            applyAndDraw(*e.item);
        }
    }
    endScene();
    dx9Context->setAlphaTest(AlphaTestState{});
}

void FramePipeline::clearWindowBands(const ViewRect& scene) {
    // Around a letterboxed view no pass of this frame draws into the window, which would show
    // whatever its targets held before: an earlier frame's picture, or what the driver's memory
    // held when the window's targets were made. A texture's owner may keep its own picture
    // around the view, so only a window is cleared there.
    if (targetIsTexture_) return;
    const auto width = static_cast<int32_t>(width_), height = static_cast<int32_t>(height_);
    // Clamping x1 and y1 from x0 and y0 upwards keeps the bands from overlapping or running
    // backwards, even for a view partly outside the window.
    const int32_t x0 = std::clamp(scene.x0, 0, width), x1 = std::clamp(scene.x1, x0, width);
    const int32_t y0 = std::clamp(scene.y0, 0, height), y1 = std::clamp(scene.y1, y0, height);
    // A view from y 90 to 630 in a 1280x720 window gives {0, 0, 1280, 90} above and {0, 630, 1280,
    // 720} below; the side bands have no width and are skipped.
    const ViewRect bands[] = {{0, 0, width, y0}, {0, y1, width, height}, {0, y0, x0, y1}, {x1, y0, width, y1}};
    bind(surfaceOf(targets_->depth), targets_->finalColor);
    dx9Context->setColorWriteMask(15);
    for (const ViewRect& band : bands) {
        if (band.x1 <= band.x0 || band.y1 <= band.y0) continue;
        // A clear is confined to the viewport, so this restricts it to the band. The caller has to
        // set its own viewport afterwards.
        setViewport(band);
        dx9Context->clear(true, false, false, 0xFF000000u, 1.0f, 0);
    }
}

// Writes the HDR picture through the exposure curve into the final target, over its whole area and
// not just the scene's view. If the program is not ready, the final target keeps what it had.
void FramePipeline::drawHdrToLdr() {
    FrameTargets& t = *targets_;
    bind(surfaceOf(t.depth), t.finalColor);
    dx9Context->setBlend(BlendState{});
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    ShaderProgram* program = hdrToLdrProgram().get();
    if (program == nullptr || !program->isReady()) return;
    program->apply();
    program->setTexture(0, textureOf(t.hdrColor), false, kFilterLinear, kAddressClamp);
    program->setTexture(1, hdrConfigTexture(), false, kFilterPoint, kAddressClamp);
    const float a[2] = {0.5f / width_, 0.5f / height_}, b[2] = {1 + a[0], 1 + a[1]};
    drawFullScreenQuad(0.5f, a, b);
}

}  // namespace Tolm_render
