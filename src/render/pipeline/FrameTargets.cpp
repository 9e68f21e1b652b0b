/*
 * Allocates and frees the render targets and depth surfaces that one destination needs for a
 * frame, and holds the list of such sets. Creation reads the set's width, height and final colour,
 * so these must be in place first. It overwrites most pointers without freeing them, so a filled
 * set has to be released before it is created again.
 */
#include "render/pipeline/FrameTargets.h"

#include <algorithm>

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

template <class T>
void destroy(T*& target) {
    delete target;
    target = nullptr;
}

}  // namespace

void FrameTargets::create(const RenderConfig& config) {
    // A destination one pixel wide or high still gets half-size targets of one pixel: a target
    // of no pixels is never made, and its passes would fall on whatever was bound before.
    const int32_t halfWidth = std::max(width >> 1, 1), halfHeight = std::max(height >> 1, 1);
    // Kept when already present, unlike the other targets here.
    if (depthSecondary == nullptr) depthSecondary = new DepthStencilSurface(width, height, Gpu::Format::D24S8, "Depth secondary");
    const Gpu::Format accumulation =
        config.alphaAccumulationFormat == Gpu::Format::Unknown ? Gpu::Format::A8R8G8B8 : config.alphaAccumulationFormat;
    alphaAccumulation = new RenderTarget(width, height, accumulation, "Alpha accumulation", 0);
    // Without HDR this is a second pointer to the final colour target, not a target of its own,
    // and is null if that one is.
    hdrColor = config.hdrMode == kHdrNone ? finalColor
                                          : new RenderTarget(width, height, config.hdrColorFormat, "HDR color", 0);
    floatDepth = new RenderTarget(width, height, Gpu::Format::R32F, "FloatDepth", 0);
    normal = new RenderTarget(width, height, Gpu::Format::A8R8G8B8, "Normal", 0);
    light = new RenderTarget(width, height,
                             config.hdrMode == kHdrFloat ? Gpu::Format::A16B16G16R16F : Gpu::Format::A8R8G8B8, "Light",
                             0);
    ambient = new RenderTarget(halfWidth, halfHeight, Gpu::Format::A8R8G8B8, "Ambient",
                               kTargetSrgbWrite | kTargetSrgbRead);
    downsampledDepth = new DepthStencilSurface(halfWidth, halfHeight, Gpu::Format::D24S8, "Downsampled Z");
    if (config.hdrMode != kHdrNone) hdrConfigTarget = new RenderTarget(1, 1, Gpu::Format::R32F, "HDRCfg", 0);
    // Starts at the set's own 1x1 target, or null without HDR; release clears this pointer without
    // deleting through it.
    hdrConfig = hdrConfigTarget;
    const Gpu::Format finalFormat = finalColor != nullptr ? finalColor->format() : config.ldrFormat;
    screenCopy = new RenderTarget(width, height, config.hdrMode == kHdrNone ? finalFormat : config.hdrColorFormat,
                                  "ScreenCopy", 0);
    screenLdrMultipass = new RenderTarget(width, height, finalFormat, "Screen LDR multipass", 0);
}

void FrameTargets::release() {
    // Must run before the final colour is destroyed: that nulls finalColor, so a shared hdrColor
    // would look separate and be deleted twice.
    if (hdrColor != finalColor) delete hdrColor;
    hdrColor = nullptr;
    destroy(finalColor);
    destroy(depth);
    destroy(depthSecondary);
    destroy(alphaAccumulation);
    destroy(floatDepth);
    destroy(normal);
    destroy(light);
    destroy(ambient);
    destroy(downsampledDepth);
    destroy(hdrConfigTarget);
    destroy(screenCopy);
    destroy(screenLdrMultipass);
    // Published by effects, which own them.
    downsampled = nullptr;
    fog = nullptr;
    hdrConfig = nullptr;
}

std::vector<std::unique_ptr<FrameTargets>>& frameTargetSets() {
    // Growing the vector moves only the owning pointers, so the address of a set holds until its
    // entry is removed.
    static std::vector<std::unique_ptr<FrameTargets>> sets;
    return sets;
}

// Measures the surface itself; a missing target or surface matches no size, not even 0 by 0.
bool targetHasSize(const RenderTarget* target, int32_t width, int32_t height) {
    if (target == nullptr || target->surface() == nullptr) return false;
    return static_cast<int32_t>(target->surface()->width()) == width &&
           static_cast<int32_t>(target->surface()->height()) == height;
}

}  // namespace Tolm_render
