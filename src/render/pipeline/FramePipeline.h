#pragma once
// The frame pipeline: turns one filled render queue into a picture on the device thread. A
// depth and normal pass fills the G-buffer, the light pass the light buffer, then come the
// half-size depth copy, the ambient buffer, the colour pass into the HDR buffer, blended
// quads, the post effects, the HDR-to-LDR conversion, debug lines and the 2D overlay. The
// render mutex is held from target selection to endFrame.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/RenderConfig.h"
#include "render/materials/MaterialFrame.h"
#include "render/pipeline/FrameTargets.h"
#include "render/pipeline/LightPass.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/MeshPassPrograms.h"
#include "render/programs/QuadPrograms.h"
#include "render/programs/ScreenPrograms.h"
#include "render/queue/RenderQueue.h"

namespace Tolm::Gpu {
class Texture;
}

namespace Tolm_render {

class RenderEffect;
class RenderTexture;
class RenderWindow;

// Pass ids the materials choose their variants by.
enum PassId : int32_t { kPassColor = 0, kPassDepth = 1, kPassGlow = 5, kPassLightShafts = 6, kPass2D = 7 };

// Quad buckets after the seven draw buckets.
enum QuadBucket : int { kQuadBucketOpaque = 7, kQuadBucketAlphaTest = 8, kQuadBucketBlended = 11 };

struct BucketEntry {
    float key;
    const DrawItem* item;
};

class FramePipeline {
public:
    explicit FramePipeline(const RenderConfig& config);
    // Deletes every target set and the light pass.
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Select the destination of the next frame and take the render mutex. A window without a
    // back buffer (a failed reset has left it none) has no picture to draw: false, and nothing
    // is selected or taken, so that no targets are made at its size of nothing.
    bool setTargetWindow(RenderWindow* window);
    void setTargetTexture(RenderTexture* texture, int32_t face);
    // The set selected last (null before any), for a frame drawn without selecting one.
    [[nodiscard]] FrameTargets* targets() const { return targets_; }
    // Takes the render mutex for a frame drawn into the set selected before; false (the frame
    // is to be skipped) when there is none.
    [[nodiscard]] bool reuseTargets();

    void sortQueue(RenderQueue* queue);
    void renderFrame(const ViewRect& scene, const ViewRect& overlay);
    // The effects' hooks of one frame alone, in frame order, over the targets selected and the
    // queue sorted before, whatever those targets hold: the post chain without the passes
    // between its hooks (benchmarks).
    void runEffectHooks(const ViewRect& scene);
    // Lets go of a texture destination and releases the render mutex.
    void endFrame();
    // The single-pass path: every item with the object-id program into the final target.
    void renderSimple();

    // Drops the window's set (its targets are made again at its next frame).
    void forgetWindow(RenderWindow* window);

    // "FloatDepth" of the current set.
    [[nodiscard]] Tolm::Gpu::BaseTexture* depthTexture() const;
    void drawLightShaftObjects();
    void drawGlowObjects(float r, float g, float b, float a);

    void draw2D();
    void drawDebugLines(int32_t mask, int32_t value, const RenderCamera& camera);
    void drawDebugRibbons(int32_t mask, int32_t value);
    // Draws nothing and returns the label unless the index is the debug-target index.
    const char* debugShowTarget(int32_t index, RenderTarget* target, float scale, const char* label);

    // What sorting filled (tests and effects).
    [[nodiscard]] const std::vector<BucketEntry>& bucket(int index) const { return buckets_[index]; }
    [[nodiscard]] const std::vector<const QuadSortRecord*>& quadBucket(int index) const;
    [[nodiscard]] const RenderConfig& config() const { return config_; }
    [[nodiscard]] uint32_t width() const { return width_; }
    [[nodiscard]] uint32_t height() const { return height_; }
    [[nodiscard]] bool hdrResolveNeeded() const { return hdrResolve_; }
    // An effect that wrote the final picture itself cancels the HDR-to-LDR pass.
    void cancelHdrResolve() { hdrResolve_ = false; }
    // The frame's viewport and its halves and quarters (scaledDownRect); valid from
    // the first hook of a frame on.
    [[nodiscard]] const ViewRect& sceneViewport() const { return *sceneViewport_; }
    [[nodiscard]] const ViewRect& halfViewport() const { return halfViewport_; }
    [[nodiscard]] const ViewRect& quarterViewport() const { return quarterViewport_; }
    [[nodiscard]] const QueuedLight* sunLight() const { return sunLight_; }
    // The stencil reference of the next light volume (2 for the first of a frame), counting up.
    // When the count would wrap into the sun's reference values (0 and 1) it restarts at 2 and
    // restarted is set: the caller then clears the stencil, or stale tags would match.
    [[nodiscard]] uint8_t takeStencilReference(bool& restarted) {
        restarted = stencilReference_ < 2;
        if (restarted) stencilReference_ = 2;
        return stencilReference_++;
    }
    [[nodiscard]] RenderQueue* queue() const { return queue_; }
    [[nodiscard]] MaterialFrame& frameValues() { return frame_; }
    [[nodiscard]] ShadowMapTargets* lightPass() const { return lightPass_.get(); }

    // The debug-target index (0: none).
    static int32_t debugTargetIndex;

private:
    using Hook = void (RenderEffect::*)(RenderQueue&, FrameTargets&);
    void runHook(Hook hook);
    // Forgets what effects published last frame and sets the frame's viewports.
    void startFrame(const ViewRect& scene, const ViewRect& overlay);
    void publishNeutralExposure();
    void bind(Tolm::Gpu::Surface* depth, RenderTarget* c0, RenderTarget* c1 = nullptr, RenderTarget* c2 = nullptr);
    void setViewport(const ViewRect& rect);
    // Material::apply and the item's part.
    void applyAndDraw(const DrawItem& item);
    void drawMesh(const DrawItem& item);
    void depthPassItem(const DrawItem& item);
    void drawQuads(int bucket, int32_t flagMask, bool depthPass);
    void setItemCull(const DrawItem& item);
    // Frame values for the pass: camera, targets, settings; the state cache is reset so that
    // the next program apply uploads them.
    void updateFrameValues();
    // A frame with nothing in 3D (no item, quad, line or light) and no effect: its scene is the
    // clear colour alone, so it clears the back buffer and draws its 2D (false when the 3D
    // passes would leave anything else on the screen).
    [[nodiscard]] bool overlayOnly(const ViewRect& scene) const;
    void drawOverlayOnly(const ViewRect& overlay);
    // Paints a window black around the scene's viewport.
    void clearWindowBands(const ViewRect& scene);
    void drawAmbient();
    void colorPass();
    void drawHdrToLdr();
    void copyToScreenCopy(RenderTarget* source);
    Tolm::Gpu::BaseTexture* hdrConfigTexture();

    RenderConfig config_;
    RenderQueue* queue_ = nullptr;
    std::vector<BucketEntry> buckets_[7];
    std::vector<const QuadSortRecord*> quadBuckets_[3];  // 7, 8, 11
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    FrameTargets* targets_ = nullptr;
    bool targetIsTexture_ = false;
    bool holdsRenderLock_ = false;
    const ViewRect* overlayViewport_ = nullptr;
    const ViewRect* sceneViewport_ = nullptr;
    ViewRect halfViewport_;
    ViewRect quarterViewport_;
    int32_t passId_ = kPassColor;
    float time_[4] = {0, 0, 1, 1};
    const QueuedLight* sunLight_ = nullptr;
    bool downsampledDrawn_ = false;
    uint8_t stencilReference_ = 2;
    bool hdrResolve_ = false;

    std::unique_ptr<ShadowMapTargets> lightPass_;
    MaterialFrame frame_;
    ZPassProgramSet zPass_;
    APassProgramSet aPass_;
    ObjectIDProgramSet objectId_;
    Quad3DProgramSet quad3D_;
    Quad2DProgramSet quad2D_;
    SimpleDeferredProgramSet simpleDeferred_;
    Tolm::Gpu::Texture* whiteTexel_ = nullptr;
};

// The one pipeline of the renderer; null before initialisation and after shutdown.
extern FramePipeline* framePipeline;

}  // namespace Tolm_render
