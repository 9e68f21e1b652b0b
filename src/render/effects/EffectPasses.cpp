/*
 * Gives the post effects their common drawing steps over the global device context: bind one
 * target, draw a source rectangle over it, and keep a target at the wanted size.
 */
#include "render/effects/EffectPasses.h"

#include <algorithm>

#include "render/RenderTarget.h"
#include "render/pipeline/FrameTargets.h"

namespace Tolm_render {

void bindEffectTarget(RenderTarget* target, const ViewRect* viewport) {
    if (dx9Context == nullptr || target == nullptr) return;
    dx9Context->setRenderTargets(nullptr, target->surface(), nullptr, nullptr, nullptr, false);
    const ViewRect whole{0, 0, target->width(), target->height()};
    const ViewRect& r = viewport != nullptr ? *viewport : whole;
    dx9Context->setViewport({r.x0, r.y0, r.x1, r.y1}, 0.0f, 1.0f);
}

void drawRectPass(float sourceWidth, float sourceHeight, const ViewRect& rect, float destinationWidth,
                  float destinationHeight) {
    float a[2], b[2];
    rectToTexCoords(sourceWidth, sourceHeight, rect, destinationWidth, destinationHeight, a, b);
    const float whole[4] = {0, 0, 1, 1};
    const float uv[4] = {a[0], a[1], b[0], b[1]};
    drawScreenRect(whole, uv);
}

uint64_t targetContent(const RenderTarget* target) {
    const Tolm::Gpu::BaseTexture* texture = target != nullptr ? target->texture() : nullptr;
    return texture != nullptr ? texture->contentSerial() : 0;
}

// The reference lets the caller's own pointer be replaced. The old target is deleted first, so
// other copies of that pointer must not be used after a true result. Only the size is compared: an
// existing target of the right size keeps its format, and a size of 0 x 5 becomes 1 x 5.
bool ensureTarget(RenderTarget*& target, int32_t width, int32_t height, Tolm::Gpu::Format format, const char* name) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (target != nullptr && targetHasSize(target, width, height)) return false;
    delete target;
    target = new RenderTarget(width, height, format, name, 0);
    return true;
}

}  // namespace Tolm_render
