#pragma once
// Screen-covering rectangles and triangles of the frame pipeline and the post effects. Every
// helper builds its vertices on the stack or heap and draws them from user memory; the two
// vertex layouts (position; position + texture coordinate) come from the device context's
// declaration cache, which makes each once.
#include <cstdint>
#include <vector>

#include "engine/math/Vector.h"

namespace Tolm_render {

// An integer rectangle {x0, y0, x1, y1}; the default is empty.
struct ViewRect {
    int32_t x0 = 1, y0 = 1, x1 = -1, y1 = -1;
};

// The rectangle on a target 1/divisor the size: each edge divided (towards zero). A rectangle
// with pixels keeps at least one across and one down, as the scaled-down targets themselves
// do, so that a pass of a narrow view still draws and is read back.
[[nodiscard]] ViewRect scaledDownRect(const ViewRect& rect, int32_t divisor);

// A screen-space vertex: position and one texture coordinate (20 bytes).
struct ScreenVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(ScreenVertex) == 20);

// Texture corners of a pixel rectangle of a texture, with half-texel offsets of the offset size.
// Sizes under 1 (or NaN) count as 1, the fewest pixels a target has.
void rectToTexCoords(float textureWidth, float textureHeight, const ViewRect& rect, float offsetWidth,
                     float offsetHeight, float cornerA[2], float cornerB[2]);
// Appends two triangles covering the rectangle given in 0..1 screen units (mapped to -1..1),
// z = -depth, texture corner A at the rectangle's y1 edge and B at its y0 edge.
void buildScreenQuad(std::vector<ScreenVertex>& out, const float rect[4], float depth, const float cornerA[2],
                     const float cornerB[2]);
// Draws the vertices as a triangle list with the current program.
void drawScreenTriangles(const std::vector<ScreenVertex>& vertices);

// Two triangles over a pixel rectangle of a W x H target, in clip space at depth -z.
void buildClipRect(std::vector<Tolm::Vec3>& out, const float rect[4], float width, float height, float depth);
// The same with texture coordinates from uvMin to uvMax, the image upright on the screen.
void buildClipRectUV(std::vector<ScreenVertex>& out, const float rect[4], float width, float height, float depth,
                     const float uvMin[2], const float uvMax[2]);
// Draws positions as a triangle list (stride 12) with the current program.
void drawPositionList(const std::vector<Tolm::Vec3>& positions);

// The post effects' rectangle pass: destination in 0..1 screen units, texture rectangle
// {umin, vmin, umax, vmax}; culling off.
void drawScreenRect(const float destination[4], const float texCoords[4]);
// A quad over the whole target at depth z with texture coordinates from uvMin to uvMax.
void drawFullScreenQuad(float depth, const float uvMin[2], const float uvMax[2]);
// Fills the bound targets with one colour through the fill program.
void fillScreen(const float color[4]);
// A position-only quad over the whole target at depth z, drawn with the program already set.
void drawFullScreenDepthQuad(float depth);

}  // namespace Tolm_render
