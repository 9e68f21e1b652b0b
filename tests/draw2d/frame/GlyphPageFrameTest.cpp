// Hand-made fonts whose glyph rectangles reach past their page, drawn through the whole frame
// path and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "WindowFrameFixture.h"
#include "draw2d/BitmapFont.h"
#include "engine/files/TempFolder.h"
#include "render/image/Image.h"
#include "render/image/PngFile.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

constexpr int32_t kGlyphFrameWidth = 64;
constexpr int32_t kGlyphFrameHeight = 16;
// A channel above this is ink.
constexpr int kPageInk = 64;

std::string glyphPagePng(int width, int height, const std::vector<uint32_t>& argb) {
    Image image;
    image.format = Format::A8R8G8B8;
    image.width = width;
    image.height = height;
    image.mipLevels = 1;
    if (!layoutImage(image)) return {};
    for (size_t i = 0; i < argb.size(); ++i)
        for (int b = 0; b < 4; ++b) image.bytes[i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(argb[i] >> (8 * b));
    const std::vector<uint8_t> png = writePng(image);
    return std::string(png.begin(), png.end());
}

// The smallest pixel box around the frame's ink; x0 > x1 when there is none.
struct InkBox {
    int x0 = kGlyphFrameWidth, y0 = kGlyphFrameHeight, x1 = -1, y1 = -1;
    bool operator==(const InkBox&) const = default;
};
InkBox inkBox(const std::vector<uint32_t>& pixels) {
    InkBox box;
    for (int y = 0; y < kGlyphFrameHeight; ++y)
        for (int x = 0; x < kGlyphFrameWidth; ++x)
            if ((pixels[static_cast<size_t>(y * kGlyphFrameWidth + x)] & 0xFF) > kPageInk) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
    return box;
}

void PrintTo(const InkBox& b, std::ostream* out) { *out << "x " << b.x0 << ".." << b.x1 << ", y " << b.y0 << ".." << b.y1; }

class GlyphPageFrameTest : public WindowFrameTest {
protected:
    GlyphPageFrameTest() : WindowFrameTest(kGlyphFrameWidth, kGlyphFrameHeight, "glyphs") {}
    TempFolder folder_;
};

// A page of 16 x 8 texels inked along its four edges, and glyphs whose rectangles reach past
// it. Each is drawn alone one texel a pixel, its rectangle's corner at pixel (0, 4): only the
// part on the page may leave ink, never the page's edge stretched over the part beyond.
TEST_F(GlyphPageFrameTest, OnlyThePartOfAGlyphOnItsPageIsDrawn) {
    std::vector<uint32_t> page(16 * 8, 0x00FFFFFFu);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            if (x == 0 || x == 15 || y == 0 || y == 7) page[static_cast<size_t>(y * 16 + x)] = 0xFFFFFFFFu;
    folder_.write("font.png", glyphPagePng(16, 8, page));
    // character, page, x, y, width, height, x offset, y offset, advance
    folder_.write("font.data",
                  "v3 4 1 8 0 0 16 0 8\n"
                  "65 0 8 0 16 8 0 -8 16\n"    // A: its right half beyond the page
                  "66 0 -8 0 16 8 0 -8 16\n"   // B: its left half before the page
                  "67 0 0 4 16 8 0 -8 16\n"    // C: its lower half below the page
                  "68 0 16 0 8 8 0 -8 8\n\n"); // D: wholly beyond the page
    Tolm::BitmapFont font;
    ASSERT_TRUE(font.load(folder_.file("font.png").c_str(), folder_.file("font.data").c_str()));
    ASSERT_TRUE(font.pages()[0].isReady());
    const struct {
        const char* text;
        InkBox ink;
    } cases[] = {
        {"A", {0, 4, 7, 11}},
        {"B", {8, 4, 15, 11}},
        {"C", {0, 4, 15, 7}},
        {"D", {}},
    };
    for (const auto& c : cases) {
        queue_->reset();
        identityCamera();
        queue_->setClearColor(0, 0, 0, 1);
        // The view is 2 units over 16 pixels and 8 units over 64: a unit is 8 pixels.
        Tolm::beginSceneFrame(nullptr, queue_);
        font.drawText(nullptr, c.text, -4.0f, -0.5f, 0.5f, 1.0f, 1.0f, 1, 1, 1, 1, 1);
        Tolm::endSceneFrame();
        const std::vector<uint32_t> pixels = drawFrame(kGlyphFrameWidth, kGlyphFrameHeight);
        const std::string path =
            savePicture(std::string("GlyphPage_") + c.text, pixels, kGlyphFrameWidth, kGlyphFrameHeight);
        EXPECT_EQ(inkBox(pixels), c.ink) << c.text << ", " << path;
    }
}

}  // namespace
}  // namespace Tolm_render::Test
