/*
 * Builds rectangles as triangle lists in clip space and draws them from user memory. The build
 * functions append to a caller's vector and touch no device state; the two list-drawing functions
 * pick the matching vertex layout and submit. The remaining draw functions join both steps for a
 * single quad, turn culling off and leave it off. Apart from fillScreen, which applies its own
 * program, the caller must have set the program beforehand. Without a device context the draw
 * functions do nothing.
 */
#include "render/pipeline/ScreenQuads.h"

#include <algorithm>

#include "render/DX9Context.h"
#include "render/VertexLayout.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

// The context's cache holds each layout once; asking it again is a lookup, and stays right when
// a later context replaces this one (tests make several in one process).
const VertexDeclEntry* declarationOf(const VertexElement* elements) {
    // Drawing from user memory reads one vertex stream, so one slot is filled and the other three
    // stay null. The context is used unchecked here; both list-drawing functions test it first.
    const VertexElement* lists[4] = {elements, nullptr, nullptr, nullptr};
    return dx9Context->getVertexDeclaration(lists);
}

const VertexDeclEntry* screenDeclaration() {
    // The elements must follow ScreenVertex in order and size: 12 bytes of position, then 8 of
    // texture coordinate, which make the 20-byte stride given to the draw.
    static const VertexElement elements[] = {{kUsagePosition, kDeclFloat3}, {kUsageTexCoord0, kDeclFloat2}, {kUsageEnd, 0}};
    return declarationOf(elements);
}

const VertexDeclEntry* positionDeclaration() {
    static const VertexElement elements[] = {{kUsagePosition, kDeclFloat3}, {kUsageEnd, 0}};
    return declarationOf(elements);
}

// Used with a width and height of 1, so the pixel mapping gives 0 / 1 * 2 - 1 = -1 and 1 / 1 * 2 -
// 1 = 1, the full clip range.
constexpr float kWholeTarget[4] = {0, 0, 1, 1};

}  // namespace

ViewRect scaledDownRect(const ViewRect& rect, int32_t divisor) {
    ViewRect out{rect.x0 / divisor, rect.y0 / divisor, rect.x1 / divisor, rect.y1 / divisor};
    if (rect.x1 > rect.x0 && out.x1 <= out.x0) {
        // The kept pixel lies just before the divided end edge, so it stays inside a target whose
        // own size was rounded down. For example 5..7 divided by 4 gives 1..1, which becomes 0..1;
        // the max keeps 1..3, which divides to 0..0, from starting at -1. An empty input is not
        // widened.
        out.x0 = std::max(out.x1 - 1, 0);
        out.x1 = out.x0 + 1;
    }
    if (rect.y1 > rect.y0 && out.y1 <= out.y0) {
        out.y0 = std::max(out.y1 - 1, 0);
        out.y1 = out.y0 + 1;
    }
    return out;
}

void rectToTexCoords(float textureWidth, float textureHeight, const ViewRect& rect, float offsetWidth,
                     float offsetHeight, float cornerA[2], float cornerB[2]) {
    // No target has fewer pixels than one; a size of 0 would give 0 / 0 and 1 / 0.
    const auto pixels = [](float size) { return size >= 1.0f ? size : 1.0f; };
    // The lambda tests for size >= 1 because a NaN fails that comparison and so also becomes 1.
    textureWidth = pixels(textureWidth);
    textureHeight = pixels(textureHeight);
    offsetWidth = pixels(offsetWidth);
    offsetHeight = pixels(offsetHeight);
    // Both corners move by the same half texel, so the sampled area keeps its size: pixels 0..50
    // of a 100-wide texture with offset width 100 run from 0.005 to 0.505.
    cornerA[0] = static_cast<float>(rect.x0) / textureWidth + 0.5f / offsetWidth;
    cornerA[1] = static_cast<float>(rect.y0) / textureHeight + 0.5f / offsetHeight;
    cornerB[0] = static_cast<float>(rect.x1) / textureWidth + 0.5f / offsetWidth;
    cornerB[1] = static_cast<float>(rect.y1) / textureHeight + 0.5f / offsetHeight;
}

void buildScreenQuad(std::vector<ScreenVertex>& out, const float rect[4], float depth, const float a[2],
                     const float b[2]) {
    const float x0 = rect[0] * 2 - 1, y0 = rect[1] * 2 - 1, x1 = rect[2] * 2 - 1, y1 = rect[3] * 2 - 1;
    const float z = -depth;
    // Clip-space y grows upwards while v grows downwards, so the y1 edge takes a[1] and the y0
    // edge b[1]. The two triangles share the x0,y0 to x1,y1 diagonal and have the same winding.
    out.insert(out.end(), {{x0, y0, z, a[0], b[1]},
                           {x0, y1, z, a[0], a[1]},
                           {x1, y1, z, b[0], a[1]},
                           {x0, y0, z, a[0], b[1]},
                           {x1, y1, z, b[0], a[1]},
                           {x1, y0, z, b[0], b[1]}});
}

void drawScreenTriangles(const std::vector<ScreenVertex>& vertices) {
    if (dx9Context == nullptr || vertices.size() < 3) return;
    dx9Context->setVertexDeclaration(screenDeclaration());
    // The division drops an incomplete last triangle: 7 vertices draw 2 triangles.
    dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, static_cast<uint32_t>(vertices.size() / 3),
                                vertices.data(), sizeof(ScreenVertex));
}

void buildClipRect(std::vector<Tolm::Vec3>& out, const float rect[4], float width, float height, float depth) {
    // Pixel 64 of a 256-wide target maps to 64 / 256 * 2 - 1 = -0.5. Width and height must not be
    // 0.
    const float x0 = rect[0] / width * 2 - 1, y0 = rect[1] / height * 2 - 1;
    const float x1 = rect[2] / width * 2 - 1, y1 = rect[3] / height * 2 - 1;
    const float z = -depth;
    out.insert(out.end(), {{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x0, y0, z}, {x1, y1, z}, {x1, y0, z}});
}

void buildClipRectUV(std::vector<ScreenVertex>& out, const float rect[4], float width, float height, float depth,
                     const float uvMin[2], const float uvMax[2]) {
    const float x0 = rect[0] / width * 2 - 1, y0 = rect[1] / height * 2 - 1;
    const float x1 = rect[2] / width * 2 - 1, y1 = rect[3] / height * 2 - 1;
    const float z = -depth;
    const ScreenVertex v00{x0, y0, z, uvMin[0], uvMax[1]}, v10{x1, y0, z, uvMax[0], uvMax[1]};
    const ScreenVertex v11{x1, y1, z, uvMax[0], uvMin[1]}, v01{x0, y1, z, uvMin[0], uvMin[1]};
    out.insert(out.end(), {v00, v01, v11, v00, v11, v10});
}

void drawPositionList(const std::vector<Tolm::Vec3>& positions) {
    if (dx9Context == nullptr || positions.size() < 3) return;
    dx9Context->setVertexDeclaration(positionDeclaration());
    dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, static_cast<uint32_t>(positions.size() / 3),
                                positions.data(), sizeof(Tolm::Vec3));
}

void drawScreenRect(const float destination[4], const float texCoords[4]) {
    if (dx9Context == nullptr) return;
    std::vector<ScreenVertex> vertices;
    const float a[2] = {texCoords[0], texCoords[1]}, b[2] = {texCoords[2], texCoords[3]};
    buildScreenQuad(vertices, destination, 0.5f, a, b);
    dx9Context->setCullMode(kCullNone);
    drawScreenTriangles(vertices);
}

void drawFullScreenQuad(float depth, const float uvMin[2], const float uvMax[2]) {
    if (dx9Context == nullptr) return;
    std::vector<ScreenVertex> vertices;
    buildClipRectUV(vertices, kWholeTarget, 1, 1, depth, uvMin, uvMax);
    dx9Context->setCullMode(kCullNone);
    drawScreenTriangles(vertices);
}

void fillScreen(const float color[4]) {
    if (dx9Context == nullptr || !dx9Context->programs().fill) return;
    std::vector<Tolm::Vec3> positions;
    buildClipRect(positions, kWholeTarget, 1, 1, 0.5f);
    dx9Context->setCullMode(kCullNone);
    ShaderProgram* program = dx9Context->programs().fill->get();
    if (program == nullptr || !program->isReady()) return;
    program->apply();
    // Constants go in after apply, so that they reach the fill program and not the one set before
    // it.
    program->setConstants(0, color, 1);
    drawPositionList(positions);
}

void drawFullScreenDepthQuad(float depth) {
    if (dx9Context == nullptr) return;
    std::vector<Tolm::Vec3> positions;
    buildClipRect(positions, kWholeTarget, 1, 1, depth);
    dx9Context->setCullMode(kCullNone);
    drawPositionList(positions);
}

}  // namespace Tolm_render
