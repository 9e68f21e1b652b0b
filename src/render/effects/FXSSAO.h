#pragma once
// Screen-space ambient occlusion ("SSAO"): at half resolution, over the packed depth and
// normal the frame pipeline writes into the target this effect publishes, it computes each
// pixel's visibility, mixes in the previous frame's result found through the previous camera,
// and multiplies a depth-aware blur of it into "Ambient". Two pairs of targets swap every
// frame, so that the previous frame's occlusion and depth are at hand.
#include <cstdint>

#include "engine/math/Matrix44.h"
#include "render/effects/RenderEffect.h"

namespace Tolm_render {

class RenderTarget;

class FXSSAO : public RenderEffect {
public:
    // random gives values 0 to 32,767 for the per-frame sample turn (the engine's generator
    // unless a test injects another).
    explicit FXSSAO(int (*random)() = nullptr);
    ~FXSSAO() override;

    void beginFrame(RenderQueue& queue, FrameTargets& targets) override;
    void afterLighting(RenderQueue& queue, FrameTargets& targets) override { render(queue, targets); }
    void render(RenderQueue& queue, FrameTargets& targets);

    // The variant drawn for a "quality" value (clamped to the ten variants).
    [[nodiscard]] static int variantOf(int32_t quality);
    // The AO information of a "range" value: (range, range / 255, 1 / range, 0), the range
    // floored at 1.
    static void aoInformation(float range, float out[4]);

    // What the last pass drew with and into (tests and the debug view).
    [[nodiscard]] RenderTarget* occlusion() const { return occlusion_; }
    [[nodiscard]] RenderTarget* previousOcclusion() const { return previousOcclusion_; }
    [[nodiscard]] RenderTarget* depth() const { return depth_; }
    [[nodiscard]] RenderTarget* previousDepth() const { return previousDepth_; }
    [[nodiscard]] float lastHistoryWeight() const { return lastHistoryWeight_; }
    [[nodiscard]] uint32_t frameCounter() const { return frameCounter_; }

    float power = 1.0f;
    float scale = 1.0f;
    float blend = 0.85f;
    int32_t quality = 4;
    float range = 250.0f;

private:
    // Makes the four targets again at half the frame's size (each at least 1) when they are
    // missing or of another size; false without a device or a frame size.
    bool fitTargets(const FrameTargets& targets);
    // Deletes the four targets and makes them again at that size, cleared to "nothing
    // occluded, nothing there".
    void remakeTargets(int32_t width, int32_t height);
    void releaseTargets();

    RenderTarget* occlusion_ = nullptr;
    RenderTarget* previousOcclusion_ = nullptr;
    RenderTarget* depth_ = nullptr;
    RenderTarget* previousDepth_ = nullptr;
    int (*random_)();
    // This instance's previous camera and frame count: another instance, or the next level,
    // draws through other cameras.
    Tolm::Matrix44 previousViewProjection_;
    bool hasPreviousCamera_ = false;
    // targetContent of the previous occlusion and depth when the last frame left them there.
    uint64_t historyContent_[2] = {};
    uint32_t frameCounter_ = 0;
    float lastHistoryWeight_ = 0.0f;
};

}  // namespace Tolm_render
