#pragma once
// Shadow maps: the depth surfaces the shadow views of a frame render into (one for each sun
// cascade, one for spot lights, an atlas for point lights), the 16-tap filter kernel the light
// programs read, and the drawing of one view's casters. The light pass renders a view's map
// right before the light draw that reads it, unless the surface already holds it.
//
// Device thread only, inside the frame (the render mutex held), except construction, which
// happens where the frame pipeline is made.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/RenderConfig.h"
#include "render/lights/KeptShadowCells.h"
#include "render/queue/LightList.h"
#include "render/queue/QueueRecords.h"

namespace Tolm::Gpu {
class BaseTexture;
class Surface;
}  // namespace Tolm::Gpu

namespace Tolm_render {

class DepthStencilSurface;
class FramePipeline;
class Material;
class ShaderProgram;
struct ScreenRect;

// One shadow surface: a D24S8 depth texture named "NativeShadowMap" (null without hardware
// shadow-map support; the sizes are kept anyway).
struct ShadowSurface {
    DepthStencilSurface* surface = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

class ShadowMapTargets {
public:
    // Reads the shadow settings once: the main surface is S1 square (sun cascades), the second
    // S2 square (spot lights; the main surface itself when S2 equals S1), the atlas 3 S2 x 2 S2
    // (the six faces of a point light).
    ShadowMapTargets(FramePipeline* pipeline, const RenderConfig& config);
    ~ShadowMapTargets();
    ShadowMapTargets(const ShadowMapTargets&) = delete;
    ShadowMapTargets& operator=(const ShadowMapTargets&) = delete;

    [[nodiscard]] FramePipeline* pipeline() const { return pipeline_; }
    // The entry a view names; null for ShadowMapEntry::None.
    [[nodiscard]] const ShadowSurface* entry(ShadowMapEntry which) const;
    [[nodiscard]] Tolm::Gpu::BaseTexture* texture(ShadowMapEntry which) const;
    [[nodiscard]] Tolm::Gpu::Surface* surface(ShadowMapEntry which) const;
    [[nodiscard]] int32_t secondSize() const { return second_.width; }
    // Shadows are drawn at all: switched on in the settings and supported by the device.
    // Otherwise every light draws unshadowed and no caster is drawn.
    [[nodiscard]] bool shadowsDrawn() const { return enabled_ && hardware_; }
    [[nodiscard]] bool hardware() const { return hardware_; }

    // Set once the light buffer holds this frame's light (the light pass owns its meaning).
    bool lightBufferWritten = false;

    // What each cell of the point-light atlas holds. Off, every face of every shadowed point
    // light is drawn each frame whatever a cell holds: the reference the kept faces are
    // measured and tested against.
    bool keepPointFaces = true;
    // Point lights drawn only over the pixels their range reaches on the screen; off, over all
    // of their volume: the reference the cut is tested against.
    bool cutPointLights = true;
    // A sun cascade's box claims the pixels it lights (stencil 1) in the same draw that lights
    // them; off, a second draw of the box without colour claims them: the reference the single
    // draw is tested against.
    bool claimInTheLightDraw = true;
    [[nodiscard]] KeptShadowCells& atlasCells() { return atlasCells_; }
    // Point-light faces drawn into the atlas by the last light pass.
    int32_t pointFacesDrawn = 0;

    // The surface sun cascade k (0..3) renders into: cascade 0 the main surface, every other one
    // a surface of its own of the same size, made on first use, so that each cascade can keep
    // its map; null for another k.
    [[nodiscard]] const ShadowSurface* cascadeSurface(int cascade);
    // What each cascade's surface holds. Off, every cascade map of every shadowed sun is drawn
    // each frame whatever its surface holds: the reference the kept maps are tested against.
    bool keepSunCascades = true;
    [[nodiscard]] KeptShadowCells& cascadeCells() { return cascadeCells_; }
    // Cascade maps drawn by the last light pass.
    int32_t cascadeMapsDrawn = 0;
    // Something other than a cascade is drawn into the entry's surface: a cascade kept there no
    // longer holds its map.
    void drawingInto(ShadowMapEntry which);

private:
    FramePipeline* pipeline_;
    bool enabled_;
    bool hardware_;
    ShadowSurface main_;
    ShadowSurface second_;  // shares main_'s surface when the sizes agree
    ShadowSurface atlas_;
    ShadowSurface cascades_[kMaxSunCascades];  // [0] unused: cascade 0 draws into main_
    KeptShadowCells atlasCells_{kPointLightFaces};
    KeptShadowCells cascadeCells_{kMaxSunCascades};
};

// The 16 kernel entries (x, y, 0, 0) in texels: radius 0.4 to 4, angles stepping by 22.5
// degrees, radii from the C run-time generator at its start state (a local copy of it; the
// process-wide generator is not touched).
[[nodiscard]] const float (&pcfKernel())[16][4];

// Uploads the kernel to "PCFKernel" and (size / filter, filter / size, 0, 0) to
// "ShadowMapSize", size being the entry's width.
void bindPcfKernel(const ShaderProgram& program, int kernelBinding, int sizeBinding, const ShadowSurface& entry,
                   float filter);

// The casters of one view in the three drawn material classes (0, 1, 2), each nearest first
// to the view position: the light's position, or 100000 along a directional light's direction.
struct ShadowCasterBuckets {
    struct Entry {
        float distanceSquared;
        const ShadowCaster* caster;
    };
    std::vector<Entry> buckets[3];
};
void gatherShadowCasters(const QueuedLight& light, int32_t viewIndex, ShadowCasterBuckets& out);

// Shadow program variant bit of directional lights ("_DIRLIGHT").
inline constexpr int kShadowDirectional = 16;

// Renders the casters of the light that belong to the view into the view's surface; a
// viewport rectangle (may be null) limits it to a cell of the surface. Nothing is drawn when
// shadows are not drawn (the caster draws would land in whatever target is bound).
void renderShadowView(ShadowMapTargets& targets, const QueuedLight& light, const RenderCamera& camera,
                      ShadowMapEntry target, int32_t viewIndex, int directionFlag, const ScreenRect* viewport);
// The same for casters already gathered; false when something was not drawn (no surface, or
// a caster whose program was not ready).
[[nodiscard]] bool drawShadowCasters(ShadowMapTargets& targets, const ShadowCasterBuckets& casters,
                                     const RenderCamera& camera, ShadowMapEntry target, int directionFlag,
                                     const ScreenRect* viewport);
// The same into a surface of the caller's (a sun cascade's).
[[nodiscard]] bool drawShadowCasters(ShadowMapTargets& targets, const ShadowCasterBuckets& casters,
                                     const RenderCamera& camera, const ShadowSurface& into, int directionFlag,
                                     const ScreenRect* viewport);
// The device state every drawn shadow view leaves behind, for a light whose views were all
// kept: what follows is drawn as it is after drawing them.
void leaveShadowState();
// The frame's time as the shadow program receives it.
[[nodiscard]] const float* shadowTime(const ShadowMapTargets& targets);

// The material a caster's shadow is drawn with (the error material for a missing or invalid
// one) and the shadow program variant of a mesh's stream bits with it.
[[nodiscard]] const Material* shadowMaterial(const Material* requested);
[[nodiscard]] int shadowVariant(int streamBits, const Material* material, int directionFlag);

// Applies the caster's shadow program variant and writes its constants; streamBits are the
// mesh's shadow-program stream bits (1 vertex colour, 2 skinned). The view constants
// only when the view (or the program) changed since the last call. False when the variant
// is not ready (the caster is then skipped).
[[nodiscard]] bool bindShadowProgram(int streamBits, const Material* material, const RenderCamera& camera,
                                     const DrawItem& item, int directionFlag, const float time[4]);
// Forgets the remembered view (a new frame's cameras may sit at the same address).
void forgetShadowView();

}  // namespace Tolm_render
