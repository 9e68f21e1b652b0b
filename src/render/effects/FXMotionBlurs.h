#pragma once
// The two motion blurs of the HDR colour buffer. "MotionBlur" blends each frame with an
// accumulation of the previous ones, whose weight halves every "half_time" seconds;
// "MotionBlur2" blurs each pixel along its screen motion since the previous frame, found by
// taking its world position through the previous camera.
#include <cstdint>

#include "engine/math/Matrix44.h"
#include "render/effects/RenderEffect.h"

namespace Tolm_render {

class RenderTarget;

// The engine clock in microseconds, unless a test gives another.
using EffectClock = uint64_t (*)();

class FXMotionBlur : public RenderEffect {
public:
    explicit FXMotionBlur(EffectClock clock = nullptr);
    ~FXMotionBlur() override;
    void postProcess(RenderQueue& queue, FrameTargets& targets) override;

    // The weight of the accumulation after dt seconds: 0.5 ^ (dt / half time); 0 for a half
    // time of 0 or less.
    [[nodiscard]] static float accumulationWeight(float dt, float halfTime);
    [[nodiscard]] RenderTarget* accumulation() const { return accumulation_; }

    float halfTime = 0.1f;

private:
    RenderTarget* accumulation_ = nullptr;
    // targetContent of the accumulation when the last frame was copied into it.
    uint64_t accumulationContent_ = 0;
    EffectClock clock_;
    uint64_t lastTime_;
};

class FXMotionBlur2 : public RenderEffect {
public:
    explicit FXMotionBlur2(EffectClock clock = nullptr);
    void postProcess(RenderQueue& queue, FrameTargets& targets) override;

    // The seconds "scale" is divided by: the frame time, at least 1 ms.
    [[nodiscard]] static float blurFrameTime(uint64_t microseconds);

    float scale = 0.03f;
    float lowThreshold = 0.08f;
    float highThreshold = 0.1f;

private:
    EffectClock clock_;
    uint64_t lastTime_;
    Tolm::Matrix44 previousViewProjection_;
    // The size of the frame previousViewProjection_ drew; 0 before the first.
    int32_t previousWidth_ = 0;
    int32_t previousHeight_ = 0;
};

}  // namespace Tolm_render
