#pragma once
// Depth of field ("DepthOfField") on the HDR colour buffer: a circle of confusion at quarter
// size from the view depth, its blur and a blurred quarter-size depth, blurred copies of the
// picture at full, half and quarter size, and the composition of the sharp copy and the
// three levels by the circle of confusion.
#include "platform/gpu/GpuTypes.h"
#include "render/effects/RenderEffect.h"

namespace Tolm_render {

class RenderTarget;

class FXDepthOfField : public RenderEffect {
public:
    FXDepthOfField();
    ~FXDepthOfField() override;
    void postProcess(RenderQueue& queue, FrameTargets& targets) override;

    enum Target { kCoC, kCoCBlur, kSrcBlur, kSrcHalfBlur, kSrcQuarterBlur, kZQuarterBlur, kTargetCount };
    [[nodiscard]] RenderTarget* target(Target which) const { return targets_[which]; }

    float focusZ = 25.0f;
    float focalLength = 2.0f;
    float dofSize = 1.0f;

private:
    // Makes all six targets again when the quarter size changed, else each target whose own
    // size no longer fits w x h.
    void fitTargets(int32_t w, int32_t h, Tolm::Gpu::Format hdrFormat);
    void releaseTargets();

    RenderTarget* targets_[kTargetCount] = {};
};

}  // namespace Tolm_render
