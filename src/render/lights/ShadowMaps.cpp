/*
 * Renders shadow casters into depth surfaces and supplies the filter kernel for reading them. For
 * one view, gatherShadowCasters sorts a light's casters into buckets; drawShadowCasters then binds
 * and clears the surface, and for each caster bindShadowProgram picks a program variant and writes
 * its constants before the mesh part is drawn. ShadowMapTargets owns the surfaces and notes when a
 * kept cascade map is overwritten. The calls share the global dx9Context and a remembered view, so
 * forgetShadowView has to run before a new camera can reuse an old one's address.
 */
#include "render/lights/ShadowMaps.h"

#include <algorithm>
#include <cmath>

#include "render/DX9Context.h"
#include "render/RenderMesh.h"
#include "render/RenderTarget.h"
#include "render/materials/Material.h"
#include "render/pipeline/FramePipeline.h"
#include "render/programs/EffectPrograms.h"
#include "render/programs/FrameValues.h"
#include "render/programs/MeshPassPrograms.h"
#include "render/programs/ProgramBinding.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

// Binding indices of the shadow program, in the order of its parameter names.
enum ShadowBinding : int {
    kSWorldMatrix = 0,
    kSBonesMatrix,
    kSBonesTexture,
    kSBonesTextureOffset,
    kSAlphaTestRef,
    kSTexDiffuse,
    kSViewMatrix,
    kSWorldViewProjMatrix,
    kSCameraPos,
    kSNearFarZRange,
    kSTime,
    kSVertexDeformParams,
};

// Without hardware support or with an empty size the surface stays null while the sizes are still
// recorded. The surface is a plain owning pointer, which the ShadowMapTargets destructor deletes.
ShadowSurface makeEntry(int32_t width, int32_t height, bool hardware) {
    ShadowSurface entry;
    entry.width = width;
    entry.height = height;
    if (hardware && width > 0 && height > 0) {
        entry.surface = new DepthStencilSurface(width, height, Gpu::Format::D24S8, "NativeShadowMap");
    }
    return entry;
}

// Each entry is a point at angle i / 16 of a turn whose radius comes from the generator's bits 16
// to 30. For i = 0 the state becomes 2745024, q is 41, the radius 0.4 + 3.6 * 0.9975, about 3.99,
// and the entry (3.99, 0, 0, 0). The state relies on unsigned 32-bit wrap-around, and the fixed
// start makes the kernel the same on every run.
struct PcfTable {
    float entries[16][4];
    PcfTable() {
        uint32_t state = 1;  // the C run-time generator before any seeding
        for (int i = 0; i < 16; ++i) {
            state = state * 214013u + 2531011u;
            const auto q = static_cast<float>((state >> 16) & 0x7FFF);
            const float angle = static_cast<float>(i) / 16.0f * 2.0f * 3.14f;
            const float radius = 0.4f + (4.0f - 0.4f) * std::fabs(q / 16383.0f - 1.0f);
            entries[i][0] = std::cos(angle) * radius;
            entries[i][1] = std::sin(angle) * radius;
            entries[i][2] = 0.0f;
            entries[i][3] = 0.0f;
        }
    }
};

const PcfTable kPcfTable;

// The view whose constants the current shadow program holds.
const RenderCamera* rememberedView = nullptr;

}  // namespace

ShadowMapTargets::ShadowMapTargets(FramePipeline* pipeline, const RenderConfig& config)
    : pipeline_(pipeline), enabled_(config.shadowsEnabled), hardware_(config.hardwareShadowMaps) {
    const int32_t first = config.shadowMapWidth;
    // A second size of zero or less falls back to the first. With 1024 and 0, the spot surface is
    // the main one and the atlas measures 3072 x 2048.
    const int32_t second = config.secondShadowMapSize > 0 ? config.secondShadowMapSize : first;
    main_ = makeEntry(first, first, hardware_);
    if (second == first) {
        // Copies the pointer, not the surface: both entries now name one surface, and the
        // destructor has to delete it once.
        second_ = main_;
    } else {
        second_ = makeEntry(second, second, hardware_);
    }
    atlas_ = makeEntry(3 * second, 2 * second, hardware_);
}

ShadowMapTargets::~ShadowMapTargets() {
    if (second_.surface != main_.surface) delete second_.surface;
    delete main_.surface;
    delete atlas_.surface;
    // Entry 0 is never filled, since cascadeSurface answers cascade 0 with main_; its null
    // pointer, like that of a cascade never used, is harmless to delete.
    for (ShadowSurface& cascade : cascades_) delete cascade.surface;
}

const ShadowSurface* ShadowMapTargets::cascadeSurface(int cascade) {
    if (cascade < 0 || cascade >= kMaxSunCascades) return nullptr;
    if (cascade == 0) return &main_;
    ShadowSurface& own = cascades_[cascade];
    // The width marks an entry as made, not the surface pointer, which stays null without hardware
    // support.
    if (own.width == 0) own = makeEntry(main_.width, main_.height, hardware_);
    return &own;
}

void ShadowMapTargets::drawingInto(ShadowMapEntry which) {
    const ShadowSurface* e = entry(which);
    // Compares surfaces rather than entry names: when the spot surface is shared with the main
    // one, drawing through Second overwrites cascade 0's map just as drawing through Main does.
    if (e != nullptr && e->surface == main_.surface) cascadeCells_.forget(0);
}

const ShadowSurface* ShadowMapTargets::entry(ShadowMapEntry which) const {
    switch (which) {
        case ShadowMapEntry::Main: return &main_;
        case ShadowMapEntry::Second: return &second_;
        case ShadowMapEntry::Atlas: return &atlas_;
        default: return nullptr;
    }
}

Gpu::BaseTexture* ShadowMapTargets::texture(ShadowMapEntry which) const {
    const ShadowSurface* e = entry(which);
    return e != nullptr && e->surface != nullptr ? e->surface->texture() : nullptr;
}

Gpu::Surface* ShadowMapTargets::surface(ShadowMapEntry which) const {
    const ShadowSurface* e = entry(which);
    return e != nullptr && e->surface != nullptr ? e->surface->surface() : nullptr;
}

const float (&pcfKernel())[16][4] { return kPcfTable.entries; }

// The filter must not be zero, as it divides the size. A width of 1024 with filter 2 uploads (512,
// 0.00195, 0, 0).
void bindPcfKernel(const ShaderProgram& program, int kernelBinding, int sizeBinding, const ShadowSurface& entry,
                   float filter) {
    program.setConstants(kernelBinding, &kPcfTable.entries[0][0], 16);
    const auto size = static_cast<float>(entry.width);
    const float values[4] = {size / filter, filter / size, 0.0f, 0.0f};
    program.setConstants(sizeBinding, values, 1);
}

void gatherShadowCasters(const QueuedLight& light, int32_t viewIndex, ShadowCasterBuckets& out) {
    // Emptied before the index check, so a bad view index yields empty buckets and not the
    // previous view's casters; clearing also keeps the vectors' storage for reuse.
    for (auto& bucket : out.buckets) bucket.clear();
    // The mask has 32 bits, and shifting by a negative count or by 32 and more would be undefined.
    if (viewIndex < 0 || viewIndex >= 32) return;
    const Tolm::Vec3 from = light.desc.directional != 0 ? light.desc.direction * 100000.0f : light.desc.position;
    const uint32_t bit = 1u << viewIndex;
    for (int32_t i = 0; i < light.casters.size(); ++i) {
        const ShadowCaster& caster = light.casters[i];
        if ((caster.viewMask & bit) == 0) continue;
        const int16_t drawClass = caster.item.bucket;
        if (drawClass < 0 || drawClass > 2) continue;
        const Tolm::Vec3 d = caster.item.world.translation() - from;
        // Stores a pointer into light.casters, so that list must not change while the buckets are
        // in use. The distance is measured to the origin of the item's world matrix and left
        // squared, which is enough for ordering.
        out.buckets[drawClass].push_back({Tolm::dot(d, d), &caster});
    }
    for (auto& bucket : out.buckets) {
        // Near casters drawn first let the depth test reject more of what lies behind them.
        std::sort(bucket.begin(), bucket.end(), [](const ShadowCasterBuckets::Entry& a, const ShadowCasterBuckets::Entry& b) {
            return a.distanceSquared < b.distanceSquared;
        });
    }
}

void forgetShadowView() { rememberedView = nullptr; }

// Can still return null, when there is no context or the error material is not a Material;
// shadowVariant and bindShadowProgram both accept that.
const Material* shadowMaterial(const Material* requested) {
    if (requested != nullptr && requested->isValid()) return requested;
    return dynamic_cast<const Material*>(dx9Context != nullptr ? dx9Context->errorMaterial() : nullptr);
}

// Only the low two stream bits count: streamBits 6 with no material and kShadowDirectional gives 2
// | 16 = 18.
int shadowVariant(int streamBits, const Material* material, int directionFlag) {
    return static_cast<int>(material != nullptr ? material->featureFlags().shadowBits : 0u) | (streamBits & 3) |
           directionFlag;
}

bool bindShadowProgram(int streamBits, const Material* requested, const RenderCamera& camera, const DrawItem& item,
                       int directionFlag, const float time[4]) {
    const float seconds = time[0];
    const Material* material = shadowMaterial(requested);
    const int variant = shadowVariant(streamBits, material, directionFlag);
    ShaderProgram* program = ShadowMapProgramSet.get(variant);
    // Leaves before any constant is written, so a failed bind keeps the current program and the
    // remembered view as they were.
    if (program == nullptr || !program->isReady()) return false;
    if (!program->isCurrent()) {
        program->apply();
        program->setConstants(kSTime, time, 1);
        // A newly applied program has not been given this view's constants, so the block below has
        // to run even for the same camera.
        rememberedView = nullptr;
    }
    // Compared by address alone: a camera altered in place would go unnoticed while the program
    // stays current.
    if (rememberedView != &camera) {
        program->setConstants(kSViewMatrix, camera.view.data(), 3);
        const Tolm::Vec3& p = camera.frustum.position;
        const float position[4] = {p.x, p.y, p.z, 1.0f};
        program->setConstants(kSCameraPos, position, 1);
        rememberedView = &camera;
    }
    program->setConstants(kSWorldMatrix, item.world.data(), 3);
    float product[16];
    worldViewProjection(camera.depthViewProjection.data(), item.world.data(), product);
    program->setConstants(kSWorldViewProjMatrix, product, 4);
    bindBonePalette(*program, kSBonesMatrix, item.bones);
    // Only alpha-tested materials need the diffuse texture and the reference value, as their holes
    // must show in the shadow; the other classes skip both.
    if (material != nullptr && material->drawClass() == kClassAlphaTest) {
        const MaterialParam* diffuse = materialOrOverride(material->featureParam("TexDiffuse"), item.parameters, "TexDiffuse");
        if (diffuse != nullptr && diffuse->type == MaterialParam::kTexture) {
            bindMaterialTexture(*program, kSTexDiffuse, *diffuse, seconds);
        }
        const float reference[4] = {material->alphaReference(), 0.0f, 0.0f, 0.0f};
        program->setConstants(kSAlphaTestRef, reference, 1);
    }
    if (material != nullptr) {
        const MaterialParam* deform = material->featureParam("VertexDeformParams");
        // The type is checked before the vector is read, since a parameter of this name could hold
        // something else.
        if (deform != nullptr && deform->type == MaterialParam::kFloat4) {
            program->setConstants(kSVertexDeformParams, deform->vector, 1);
        }
    }
    return true;
}

// Has to match the state drawShadowCasters ends with, partly set before its draws and partly after
// them. Render target, viewport and depth test are left alone, and dx9Context must exist.
void leaveShadowState() {
    dx9Context->setDepthWrite(true);
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                           Gpu::StencilOp::Keep, 0xFF);
    dx9Context->setBlend(BlendState{});
    dx9Context->setAlphaTest(AlphaTestState{});
    dx9Context->setCullMode(kCullClockwise);
    dx9Context->setColorWriteMask(15);
    dx9Context->setDepthBias(0.0f, 0.0f);
}

const float* shadowTime(const ShadowMapTargets& targets) {
    // Static, so that the returned pointer stays valid after the call.
    static constexpr float kNoTime[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    FramePipeline* pipeline = targets.pipeline();
    return pipeline != nullptr ? pipeline->frameValues().time : kNoTime;
}

bool drawShadowCasters(ShadowMapTargets& targets, const ShadowCasterBuckets& buckets, const RenderCamera& camera,
                       ShadowMapEntry target, int directionFlag, const ScreenRect* viewport) {
    const ShadowSurface* into = targets.entry(target);
    if (into == nullptr) return false;
    // Comes before the draw so that a cascade map kept in this surface is no longer taken as
    // present. The overload below does not do this, so a caller drawing a cascade through it has
    // to update cascadeCells itself.
    targets.drawingInto(target);
    return drawShadowCasters(targets, buckets, camera, *into, directionFlag, viewport);
}

bool drawShadowCasters(ShadowMapTargets& targets, const ShadowCasterBuckets& buckets, const RenderCamera& camera,
                       const ShadowSurface& into, int directionFlag, const ScreenRect* viewport) {
    // All refusals happen before the first state change, so a false from here leaves the device as
    // it was.
    Gpu::Surface* surface = into.surface != nullptr ? into.surface->surface() : nullptr;
    if (!targets.shadowsDrawn() || surface == nullptr || dx9Context == nullptr) return false;
    dx9Context->setDepthWrite(true);
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                           Gpu::StencilOp::Keep, 0xFF);
    dx9Context->setDepthBias(0.00003f, 4.0f);
    dx9Context->setBlend(BlendState{});
    dx9Context->setAlphaTest(AlphaTestState{});

    dx9Context->setRenderTargets(surface, nullptr, nullptr, nullptr, nullptr, false);
    // Set after the target, because Direct3D 9 resets the viewport when a render target is set,
    // and before the clear, which Direct3D 9 confines to the viewport: the other cells of an atlas
    // keep their maps.
    if (viewport != nullptr) dx9Context->setViewport(*viewport, 0.0f, 1.0f);
    dx9Context->setColorWriteMask(0);
    // Depth starts at 1, the far end of the viewport's range, so with the LessEqual test the
    // nearest caster's depth remains.
    dx9Context->clear(false, true, true, 0, 1.0f, 0);
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);

    // Direct3D 9 scenes cannot nest, so one is opened, and closed again below, only when the
    // caller has none open.
    const bool ownScene = !dx9Context->sceneOpen();
    if (ownScene) {
        (void)dx9Context->device()->beginScene();
        dx9Context->setSceneOpen(true);
    }
    const float* time = shadowTime(targets);
    bool whole = true;
    for (const auto& bucket : buckets.buckets) {
        for (const ShadowCasterBuckets::Entry& e : bucket) {
            const DrawItem& item = e.caster->item;
            // An item without a mesh has nothing to draw and does not make the result false.
            if (item.mesh == nullptr) continue;
            // Read from the item's own material, even where bindShadowProgram falls back to the
            // error material.
            const bool twoSided = item.material != nullptr && (item.material->flags() & kMaterialTwoSided) != 0;
            dx9Context->setCullMode(twoSided ? kCullNone : kCullClockwise);
            if (bindShadowProgram(item.mesh->streamFlags[1], item.material, camera, item, directionFlag, time)) {
                item.mesh->drawPart(item.part);
            } else {
                // The other casters are still drawn; the false result tells the caller that the
                // map is incomplete and should not be kept as finished.
                whole = false;
            }
        }
    }
    if (ownScene) {
        (void)dx9Context->device()->endScene();
        dx9Context->setSceneOpen(false);
    }
    // Undoes the culling, colour mask and depth bias of the shadow draws; with the mask still 0,
    // later draws would write no colour.
    dx9Context->setCullMode(kCullClockwise);
    dx9Context->setColorWriteMask(15);
    dx9Context->setDepthBias(0.0f, 0.0f);
    return whole;
}

void renderShadowView(ShadowMapTargets& targets, const QueuedLight& light, const RenderCamera& camera,
                      ShadowMapEntry target, int32_t viewIndex, int directionFlag, const ScreenRect* viewport) {
    // Checked again in drawShadowCasters; testing here first saves gathering and sorting casters
    // that could not be drawn.
    if (!targets.shadowsDrawn() || targets.surface(target) == nullptr || dx9Context == nullptr) return;
    // Static to reuse the buckets' storage from view to view, which makes this function unfit for
    // calls from several threads at once.
    static ShadowCasterBuckets buckets;
    gatherShadowCasters(light, viewIndex, buckets);
    (void)drawShadowCasters(targets, buckets, camera, target, directionFlag, viewport);
}

}  // namespace Tolm_render
