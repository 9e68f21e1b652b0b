#pragma once
// "Blur": blurs the whole picture by a radius given as a fraction of the screen height. Small
// radii take one full-resolution separable Gaussian of 5 to 11 taps; larger ones first blend a
// quarter-resolution blur over the picture. It blurs the HDR colour buffer while the frame is
// still HDR, and the final picture once a colour correction has written it.
#include <cstdint>

#include "render/effects/RenderEffect.h"

namespace Tolm::Gpu {
class BaseTexture;
}

namespace Tolm_render {

class RenderTarget;

struct BlurTaps {
    int taps;
    float scale;  // the step between taps, in texels
};
// The tap count and spread for a radius in texels.
[[nodiscard]] BlurTaps pickBlurTaps(float radius);

// One separable Gaussian pass over a W x H source into the bound target, along x or y, with
// the step scale between taps; false when its program is not ready (nothing is drawn). The
// caller draws the rectangle.
bool bindBlurPass(Tolm::Gpu::BaseTexture* source, float width, float height, bool horizontal, int taps, float scale);

class FXBlur : public RenderEffect {
public:
    FXBlur();
    ~FXBlur() override;
    void postProcess(RenderQueue& queue, FrameTargets& targets) override;

    float size = 0.05f;

    [[nodiscard]] RenderTarget* quarter(int index) const { return quarter_[index]; }
    [[nodiscard]] RenderTarget* ldrCopy() const { return ldrCopy_; }
    // How many quarter-resolution composites the last frame drew (0 or 1) and whether blended.
    [[nodiscard]] bool lastDrewQuarter() const { return lastDrewQuarter_; }
    [[nodiscard]] bool lastQuarterBlended() const { return lastQuarterBlended_; }

private:
    void destroyTargets();

    RenderTarget* quarter_[2] = {};
    RenderTarget* ldrCopy_ = nullptr;
    bool hdrTargets_ = false;  // the targets were made while the frame was still HDR
    bool lastDrewQuarter_ = false;
    bool lastQuarterBlended_ = false;
};

}  // namespace Tolm_render
