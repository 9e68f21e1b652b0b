#pragma once
// What the post effects' passes share: binding one colour target alone with a viewport, the
// rectangle pass over a source's pixel rectangle, and their blend states.
#include "render/DX9Context.h"
#include "render/pipeline/ScreenQuads.h"

namespace Tolm_render {

class RenderTarget;

inline constexpr BlendState kBlendOff{};
inline constexpr BlendState kBlendAdd{true, 0, 1, 1, 1, 1};          // ONE, ONE
inline constexpr BlendState kBlendAlpha{true, 0, 4, 5, 4, 5};        // SRC_ALPHA, INV_SRC_ALPHA

// The target as the only colour target, without depth; the viewport is the given rectangle,
// or the whole target.
void bindEffectTarget(RenderTarget* target, const ViewRect* viewport = nullptr);
// A rectangle over the whole bound viewport whose texture coordinates cover the pixel
// rectangle of a source of that size, offset for a destination of that size.
void drawRectPass(float sourceWidth, float sourceHeight, const ViewRect& rect, float destinationWidth,
                  float destinationHeight);
// A target of w x h (each at least 1), made again when missing or of another size; true when
// it was made.
bool ensureTarget(RenderTarget*& target, int32_t width, int32_t height, Tolm::Gpu::Format format, const char* name);
// Which picture a target holds: a device reset makes every target's texture anew, blank, and
// this number changes with it (0 while the target has none). An effect that reads back what it
// left in a target frames ago compares it with the number it saw when it wrote there.
[[nodiscard]] uint64_t targetContent(const RenderTarget* target);

}  // namespace Tolm_render
