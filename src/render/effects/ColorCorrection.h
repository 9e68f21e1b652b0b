#pragma once
// The effect that writes the final low-dynamic-range picture itself: it measures the frame's
// log-average luminance on the device, adapts an exposure towards it over time (kept in a
// 1 x 1 texture, red the exposure and green the adapted luminance, published to every program
// of the frame as "HDRCfg"), tone-maps with it, maps colours through an optional colour cube
// and runs FXAA over the result. The pipeline's own HDR-to-LDR pass is skipped while it works.
#include <cstdint>

#include "render/effects/RenderEffect.h"

namespace Tolm::Gpu {
class BaseTexture;
}

namespace Tolm_render {

class RenderTarget;

// The weight of the old adapted luminance after dt seconds: 0.5^(dt / halfTime); 0 (adapt at
// once) when halfTime is not positive.
[[nodiscard]] float adaptationWeight(double seconds, float halfTime);

class FXColorCorrection : public RenderEffect {
public:
    using ClockFunction = uint64_t (*)();
    // The clock gives microseconds; tests pass their own.
    explicit FXColorCorrection(ClockFunction clock = nullptr);
    ~FXColorCorrection() override;
    void beginFrame(RenderQueue& queue, FrameTargets& targets) override;
    void postProcess(RenderQueue& queue, FrameTargets& targets) override;

    uintptr_t colorCube = 0;
    bool hdrEnabled = false;
    float halfTime = 0.5f;
    float targetLuminance = 0.16f;
    float minLuminance = 0.001f;
    float maxLuminance = 10.0f;
    float power = 1.0f;
    bool fxaaEnabled = false;

    // The exposure the frame reads and the one its measurement goes to.
    [[nodiscard]] RenderTarget* currentExposure() const { return exposure_[current_]; }
    [[nodiscard]] RenderTarget* nextExposure() const { return exposure_[current_ ^ 1]; }
    [[nodiscard]] RenderTarget* luminance(int index) const { return luminance_[index]; }
    [[nodiscard]] RenderTarget* fxaaTarget() const { return fxaa_; }

private:
    // The colour cube's volume texture, or null; another kind is logged once and ignored.
    Tolm::Gpu::BaseTexture* cubeTexture();
    void measureLuminance(FrameTargets& targets, float weight);
    void drawFinal(FrameTargets& targets, Tolm::Gpu::BaseTexture* cube);

    ClockFunction clock_;
    uint64_t lastTime_ = 0;
    RenderTarget* luminance_[2] = {};
    RenderTarget* exposure_[2] = {};
    int current_ = 0;
    RenderTarget* fxaa_ = nullptr;
    // targetContent of each exposure target when it was last set to white.
    uint64_t exposureContent_[2] = {};
    bool loggedBadCube_ = false;
};

}  // namespace Tolm_render
