#pragma once
// "Glow": glowing materials bloom and the strongest sun throws light shafts. Before the colour
// pass the objects that take part in the light-shaft pass are drawn at half size and smeared
// towards the sun's screen position in four radial passes, and the glowing objects are added
// at quarter size: one quarter-size glow buffer. After the colour pass it is blurred through a
// pyramid of 1/4, 1/16 and 1/64 size, chosen by "scale", and added onto the HDR colour buffer.
#include <cstdint>

#include "engine/math/Vector.h"
#include "render/effects/RenderEffect.h"

namespace Tolm_render {

class RenderTarget;
struct QueuedLight;

// The sun of a frame: the directional light of the highest luminance above 0 (the first of
// equals), its screen position (x, y in -1..1, y up) and how much it faces the camera.
struct SunPick {
    const QueuedLight* light = nullptr;
    float x = 0.0f, y = 0.0f;
    float facing = -1.0f;  // dot(-direction, camera forward); -1 without a sun
};
[[nodiscard]] SunPick pickSun(const RenderQueue& queue);

// The radial smear's values for a sun at (x, y): strength min(4 m, 1) x "lightshafts", the
// per-sample scale factor f = (scale / r + 1)^(1/256) with r = |(x, y)| at least 0.1, and the
// per-sample decay 0.001^(1/256).
struct ShaftFactors {
    float strength;
    float scale;
    float decay;
};
[[nodiscard]] ShaftFactors shaftFactors(float facing, float amount, float shaftScale, float x, float y);

struct GlowLevel {
    int taps;
    float weight4, weight16, weight64;
};
// The quality of a "scale" in 1..12.
[[nodiscard]] GlowLevel glowLevel(int32_t scale);

class FXGlow : public RenderEffect {
public:
    FXGlow();
    ~FXGlow() override;
    // The glow and light-shaft objects are tested against "Downsampled Z".
    void beginFrame(RenderQueue& queue, FrameTargets& targets) override;
    void beforeColorPass(RenderQueue& queue, FrameTargets& targets) override { renderObjects(queue, targets); }
    void postProcess(RenderQueue& queue, FrameTargets& targets) override;
    void renderObjects(RenderQueue& queue, FrameTargets& targets);

    float multiplier = 1.0f;
    float color = 0.0f;
    float colorGamma = 2.0f;
    float self = 1.0f;
    float lightshafts = 1.0f;
    float lightshaftsScale = 4.0f;
    int32_t scale = 1;

    enum Buffer : int { kObjects = 0, kShaftA, kShaftB, kGlow, kGlowPartner, kLevel16, kLevel16Partner, kLevel64, kLevel64Partner, kBufferCount };
    [[nodiscard]] RenderTarget* buffer(int which) const { return targets_[which]; }
    // Whether the last pre-colour pass drew the shafts.
    [[nodiscard]] bool drewShafts() const { return drewShafts_; }

private:
    // The four radial passes from the object buffer into the glow buffer, towards the sun.
    void smearShafts(const SunPick& sun, const ShaftFactors& factors);
    void makeTargets(int32_t width, int32_t height);
    void destroyTargets();

    RenderTarget* targets_[kBufferCount] = {};
    bool drewShafts_ = false;
};

}  // namespace Tolm_render
