#pragma once
// The render-target set of one destination (a window, or every texture destination of one
// size): the G-buffer, the light, ambient and HDR buffers and the copies the passes need.
// Post effects publish the optional targets (downsampled depth and normal, fog, exposure) in
// their hooks; the pipeline empties those fields at the start of every frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/RenderConfig.h"
#include "render/RenderTarget.h"

namespace Tolm_render {

class RenderTexture;
class RenderWindow;

struct FrameTargets {
    RenderWindow* window = nullptr;  // null for texture destinations
    int32_t width = 0;
    int32_t height = 0;
    RenderTarget* finalColor = nullptr;
    DepthStencilSurface* depth = nullptr;
    DepthStencilSurface* depthSecondary = nullptr;
    RenderTarget* alphaAccumulation = nullptr;
    // The final colour target itself without HDR.
    RenderTarget* hdrColor = nullptr;
    RenderTarget* floatDepth = nullptr;
    RenderTarget* normal = nullptr;
    RenderTarget* light = nullptr;
    RenderTarget* ambient = nullptr;  // half size
    RenderTarget* downsampled = nullptr;  // published by an effect; null at frame start
    RenderTarget* fog = nullptr;          // published by an effect; null at frame start
    DepthStencilSurface* downsampledDepth = nullptr;  // "Downsampled Z", half size
    // Set by an effect at its frame start when it reads "Downsampled Z" later in the frame; false
    // at frame start. The half-size pass runs only for a reader.
    bool downsampledDepthRead = false;
    RenderTarget* hdrConfigTarget = nullptr;  // "HDRCfg", 1 x 1, HDR modes only
    // The exposure the passes read: an effect's, else "HDRCfg" cleared to white.
    RenderTarget* hdrConfig = nullptr;
    RenderTarget* screenCopy = nullptr;
    RenderTarget* screenLdrMultipass = nullptr;

    FrameTargets() = default;
    ~FrameTargets() { release(); }
    FrameTargets(const FrameTargets&) = delete;
    FrameTargets& operator=(const FrameTargets&) = delete;

    // Builds every target after the final colour and depth targets (and the size) are set.
    void create(const RenderConfig& config);
    // Deletes every target (the HDR colour target only when it is its own).
    void release();
};

// Every set; the frame pipeline finds, makes and forgets them (device thread).
std::vector<std::unique_ptr<FrameTargets>>& frameTargetSets();

// True when the target's surface is exactly width by height.
[[nodiscard]] bool targetHasSize(const RenderTarget* target, int32_t width, int32_t height);

}  // namespace Tolm_render
