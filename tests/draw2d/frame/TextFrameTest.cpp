// A line of text drawn through the whole path at 256 x 64: the DejaVu Sans font the build makes
// with tolm-font, its page image, the render queue's 2D records and the frame pipeline's 2D
// pass, read back and compared with a stored picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "WindowFrameFixture.h"
#include "draw2d/BitmapFont.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kTextWidth = 256;
constexpr int32_t kTextHeight = 64;
// Each channel of the frame may differ this much from the stored picture.
constexpr int kTolerance = 8;

fs::path fontFolder() {
    const char* bin = std::getenv("TOLM_BIN");
    const fs::path run = bin != nullptr ? fs::path(bin).parent_path() / "run" : fs::path(TOLM_RUN_DIR);
    return run / "data" / "localisation" / "fonts";
}

class TextFrameTest : public WindowFrameTest {
protected:
    TextFrameTest() : WindowFrameTest(kTextWidth, kTextHeight, "text") {}
};

TEST_F(TextFrameTest, ALineOfTextMatchesItsPicture) {
    identityCamera();
    queue_->setClearColor(0, 0, 0, 1);
    Tolm::BitmapFont font;
    ASSERT_TRUE(font.load((fontFolder() / "TestSans.png").string().c_str(),
                          (fontFolder() / "TestSans.data").string().c_str()));
    ASSERT_TRUE(font.pages()[0].isReady());
    // One texel per pixel: the view is 2 units high over 64 pixels, and 4 units wide (aspect 4).
    const Tolm::FontMetrics& m = font.metrics();
    const float size = static_cast<float>(m.ascent + m.descent) / 32.0f;
    const float x = -3.75f;     // pixel column 8
    const float y = -0.59375f;  // pixel row 13
    float extent[2];
    Tolm::beginSceneFrame(nullptr, queue_);
    font.drawText(extent, "Tolm draws", x, y, 0.5f, size, 1.0f, 1, 1, 1, 1, 1);
    Tolm::endSceneFrame();
    const std::vector<uint32_t> pixels = drawFrame(kTextWidth, kTextHeight);
    const std::string path = savePicture("TextFrame_line", pixels, kTextWidth, kTextHeight);

    // The first glyph's ink starts where the layout puts it: pen start plus its x offset.
    const Tolm::Glyph* first = font.find('T');
    ASSERT_NE(first, nullptr);
    const float penPixels = (x + static_cast<float>(m.leftOffset + first->xOffset) * size /
                                     static_cast<float>(m.ascent + m.descent)) /
                                4.0f * 0.5f * kTextWidth +
                            0.5f * kTextWidth;
    int firstInk = kTextWidth;
    for (int px = 0; px < kTextWidth && firstInk == kTextWidth; ++px)
        for (int py = 0; py < kTextHeight; ++py)
            if ((pixels[static_cast<size_t>(py * kTextWidth + px)] & 0xFF) > 32) {
                firstInk = px;
                break;
            }
    EXPECT_NEAR(firstInk, penPixels, 1.0) << path;

    const fs::path golden = fs::path(TOLM_TEXT_TEST_DATA) / "text_line.png";
    const int worst = worstChannelDifference(golden.string(), pixels, kTextWidth, kTextHeight);
    ASSERT_GE(worst, 0) << "cannot compare with " << golden << "; the frame is at " << path;
    EXPECT_LE(worst, kTolerance) << "against " << golden << "; the frame is at " << path;
}

// Images drawn into a rectangle carry depth -1; the 2D pass must not clip them away.
TEST_F(TextFrameTest, AnImageDrawnIntoARectangleReachesTheFrame) {
    identityCamera();
    queue_->setClearColor(0, 0, 0, 1);
    Tolm::BitmapFont font;
    ASSERT_TRUE(font.load((fontFolder() / "TestSans.png").string().c_str(),
                          (fontFolder() / "TestSans.data").string().c_str()));
    Tolm::Image& page = font.pages()[0];
    ASSERT_TRUE(page.isReady());
    Tolm::beginSceneFrame(nullptr, queue_);
    page.drawRect(-4.0f, -1.0f, 4.0f, 2.0f, 1, 1, 1, 1, 0.0f, nullptr, 1);  // the left half of the view
    Tolm::endSceneFrame();
    const std::vector<uint32_t> pixels = drawFrame(kTextWidth, kTextHeight);
    const std::string path = savePicture("TextFrame_pageInRect", pixels, kTextWidth, kTextHeight);
    int leftInk = 0, rightInk = 0;
    for (int py = 0; py < kTextHeight; ++py)
        for (int px = 0; px < kTextWidth; ++px)
            if ((pixels[static_cast<size_t>(py * kTextWidth + px)] & 0xFF) > 32) ++(px < kTextWidth / 2 ? leftInk : rightInk);
    EXPECT_GT(leftInk, 0) << path;
    EXPECT_EQ(rightInk, 0) << path;
}

}  // namespace
}  // namespace Tolm_render::Test
