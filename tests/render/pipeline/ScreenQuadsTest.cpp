// The screen rectangles' vertices: clip coordinates, depth and texture corners.
#include <gtest/gtest.h>

#include <cmath>

#include "render/pipeline/ScreenQuads.h"

namespace Tolm_render::Test {
namespace {

TEST(ScreenQuads, RectanglesCoverClipSpaceUpright) {
    const float whole[4] = {0, 0, 1, 1};
    std::vector<Tolm::Vec3> positions;
    buildClipRect(positions, whole, 1, 1, 0.5f);
    ASSERT_EQ(positions.size(), 6u);
    const float expected[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(positions[i].x, expected[i][0]);
        EXPECT_EQ(positions[i].y, expected[i][1]);
        EXPECT_EQ(positions[i].z, -0.5f);
    }
    // A pixel rectangle of a 200 x 100 target.
    const float pixels[4] = {50, 25, 150, 100};
    positions.clear();
    buildClipRect(positions, pixels, 200, 100, 0.0f);
    EXPECT_EQ(positions[0].x, -0.5f);
    EXPECT_EQ(positions[0].y, -0.5f);
    EXPECT_EQ(positions[2].x, 0.5f);
    EXPECT_EQ(positions[2].y, 1.0f);

    // Texture minimum at the top (clip y = +1), maximum at the bottom.
    std::vector<ScreenVertex> vertices;
    const float uvMin[2] = {0.1f, 0.2f}, uvMax[2] = {0.9f, 0.8f};
    buildClipRectUV(vertices, whole, 1, 1, 0.5f, uvMin, uvMax);
    ASSERT_EQ(vertices.size(), 6u);
    for (const ScreenVertex& v : vertices) {
        EXPECT_EQ(v.z, -0.5f);
        EXPECT_EQ(v.u, v.x < 0 ? 0.1f : 0.9f);
        EXPECT_EQ(v.v, v.y > 0 ? 0.2f : 0.8f);
    }

    // The 0..1 screen quad: corner A at the rectangle's y1 edge, B at y0.
    vertices.clear();
    const float a[2] = {0.0f, 0.0f}, b[2] = {1.0f, 1.0f};
    buildScreenQuad(vertices, whole, 0.25f, a, b);
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[0].x, -1.0f);
    EXPECT_EQ(vertices[0].y, -1.0f);
    EXPECT_EQ(vertices[0].v, 1.0f);
    EXPECT_EQ(vertices[1].y, 1.0f);
    EXPECT_EQ(vertices[1].v, 0.0f);
    EXPECT_EQ(vertices[5].z, -0.25f);

    float cornerA[2], cornerB[2];
    rectToTexCoords(256, 128, ViewRect{0, 0, 128, 64}, 256, 128, cornerA, cornerB);
    EXPECT_FLOAT_EQ(cornerA[0], 0.5f / 256);
    EXPECT_FLOAT_EQ(cornerB[0], 0.5f + 0.5f / 256);
    EXPECT_FLOAT_EQ(cornerB[1], 0.5f + 0.5f / 128);
}

// A texture or offset size under 1 (a quarter of a view narrower than 4 pixels, worked out by
// integer division) counts as the one pixel every target keeps: the corners stay finite
// instead of 0 / 0 and 1 / 0.
TEST(ScreenQuads, TextureCornersOfSizesUnderOnePixelStayFinite) {
    struct Case {
        float textureWidth, textureHeight, offsetWidth, offsetHeight;
    };
    for (const Case& c : {Case{0, 10, 1, 10}, Case{10, 0, 10, 1}, Case{0, 0, 0, 0}, Case{0.25f, 1, 1, -3}, Case{NAN, 4, NAN, 4}}) {
        float cornerA[2], cornerB[2];
        rectToTexCoords(c.textureWidth, c.textureHeight, ViewRect{0, 0, 1, 1}, c.offsetWidth, c.offsetHeight, cornerA,
                        cornerB);
        float expectedA[2], expectedB[2];
        const auto pixels = [](float size) { return size >= 1.0f ? size : 1.0f; };
        rectToTexCoords(pixels(c.textureWidth), pixels(c.textureHeight), ViewRect{0, 0, 1, 1}, pixels(c.offsetWidth),
                        pixels(c.offsetHeight), expectedA, expectedB);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(cornerA[i], expectedA[i]) << c.textureWidth << "x" << c.textureHeight << ", corner A " << i;
            EXPECT_EQ(cornerB[i], expectedB[i]) << c.textureWidth << "x" << c.textureHeight << ", corner B " << i;
        }
    }
}

// Halves and quarters of a view divide each edge, and a view with pixels keeps one pixel of
// each where the division would leave none, inside the one-pixel scaled target.
TEST(ScreenQuads, ScaledDownRectanglesKeepAPixel) {
    struct Case {
        ViewRect rect;
        int32_t divisor;
        ViewRect expected;
    };
    const Case cases[] = {
        {{8, 4, 256, 144}, 4, {2, 1, 64, 36}},  // plain division
        {{0, 0, 255, 143}, 2, {0, 0, 127, 71}},  // odd: rounded towards zero
        {{0, 0, 3, 40}, 4, {0, 0, 1, 10}},      // too narrow for a quarter
        {{0, 0, 1, 1}, 64, {0, 0, 1, 1}},
        {{4, 6, 5, 7}, 4, {0, 0, 1, 1}},        // one pixel away from the corner
        {{0, 0, 0, 9}, 2, {0, 0, 0, 4}},        // no pixels across stays so
    };
    for (const Case& c : cases) {
        const ViewRect got = scaledDownRect(c.rect, c.divisor);
        EXPECT_EQ(got.x0, c.expected.x0) << c.rect.x1 << "x" << c.rect.y1 << " / " << c.divisor;
        EXPECT_EQ(got.y0, c.expected.y0) << c.rect.x1 << "x" << c.rect.y1 << " / " << c.divisor;
        EXPECT_EQ(got.x1, c.expected.x1) << c.rect.x1 << "x" << c.rect.y1 << " / " << c.divisor;
        EXPECT_EQ(got.y1, c.expected.y1) << c.rect.x1 << "x" << c.rect.y1 << " / " << c.divisor;
    }
}

}  // namespace
}  // namespace Tolm_render::Test
