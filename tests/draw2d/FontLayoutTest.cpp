// Text layout: glyph positions, skipped characters, line breaks, measuring and 8-bit text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw2d/BitmapFont.h"
#include "draw2d/Draw2DFakes.h"

namespace Tolm::Test {
namespace {

// Ascent 12 and descent 4 (16 units), left offset 2, letter spacing 1. Glyphs: A advance 10,
// B advance 6 with x offset 1, C advance 8, and character 201 (E acute) advance 9.
constexpr char kDescription[] =
    "v3 4 1 12 4 2 8 1 16\n"
    "65 0 0 0 8 16 0 -12 10\n"
    "66 0 10 0 6 16 1 -10 6\n"
    "67 0 20 0 8 16 0 -12 8\n"
    "201 0 30 0 8 16 0 -12 9\n";

class FontLayoutTest : public Draw2DTest {
protected:
    void SetUp() override {
        Draw2DTest::SetUp();
        const std::string dir = folder();
        writeText(dir + "font.data", kDescription);
        writeBytes(dir + "font.png", pngOf(64, 16, std::vector<uint32_t>(64 * 16, 0xFFFFFFFFu)));
        ASSERT_TRUE(font_.load((dir + "font.png").c_str(), (dir + "font.data").c_str()));
    }
    // Top-left corner of quad i in view coordinates.
    std::pair<float, float> topLeft(size_t i) const {
        float view[2];
        toView(queue_.quads2D.at(i).corners[0], view);
        return {view[0], view[1]};
    }

    BitmapFont font_;
    static constexpr float kSize = 0.32f;  // 0.02 per font unit
    static constexpr float kUnit = 0.02f;
};

TEST_F(FontLayoutTest, GlyphsFollowThePenAndSkipUnknownCharacters) {
    float extent[2] = {};
    font_.drawTextW(extent, u"AxB\nC", -1.0f, -0.5f, 0.5f, kSize, 1.0f, 1, 1, 1, 1, 0);
    ASSERT_EQ(queue_.quads2D.size(), 3u);
    const float lineStart = -1.0f + 2 * kUnit;
    const float baseline = -0.5f + 12 * kUnit;
    // A at the line start; x draws nothing and does not move the pen; B after A's advance and
    // the spacing, moved by its own x offset; C one size lower at the line start.
    const float expected[3][2] = {{lineStart, baseline - 12 * kUnit},
                                  {lineStart + 11 * kUnit + 1 * kUnit, baseline - 10 * kUnit},
                                  {lineStart, baseline + kSize - 12 * kUnit}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(topLeft(i).first, expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(topLeft(i).second, expected[i][1], 1e-5f) << i;
        EXPECT_FLOAT_EQ(queue_.quads2D[i].z, 0.5f);
    }
    // B's cell on the 64 x 16 page.
    EXPECT_FLOAT_EQ(queue_.quads2D[1].texCoords[0][0], 10.0f / 64.0f);
    EXPECT_FLOAT_EQ(queue_.quads2D[1].texCoords[2][0], 16.0f / 64.0f);
    EXPECT_FLOAT_EQ(queue_.quads2D[1].texCoords[2][1], 1.0f);
    EXPECT_NEAR(extent[0], 18 * kUnit, 1e-5f);
    EXPECT_NEAR(extent[1], 2 * kSize, 1e-5f);
}

TEST_F(FontLayoutTest, AV3FontWithoutItsPageMeasuresAsDescribedAndDrawsNothing) {
    const std::string dir = folder();
    writeText(dir + "font.data", kDescription);
    BitmapFont font;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(font.load((dir + "gone.png").c_str(), (dir + "font.data").c_str()));
    const std::string log = testing::internal::GetCapturedStdout();
    const size_t named = log.find("gone.png");
    EXPECT_NE(named, std::string::npos) << log;
    EXPECT_EQ(log.find("gone.png", named + 1), std::string::npos) << "one line: " << log;

    float drawn[2] = {}, measured[2] = {};
    font.drawTextW(drawn, u"AxB\nC", -1.0f, -0.5f, 0.5f, kSize, 1.0f, 1, 1, 1, 1, 0);
    EXPECT_TRUE(queue_.quads2D.empty());
    font_.drawTextW(measured, u"AxB\nC", -1.0f, -0.5f, 0.5f, kSize, 1.0f, 1, 1, 1, 1, BitmapFont::kMeasureOnly);
    EXPECT_NEAR(drawn[0], measured[0], 1e-6f);
    EXPECT_NEAR(drawn[1], 2 * kSize, 1e-6f);
    EXPECT_NEAR(drawn[0], 18 * kUnit, 1e-5f);
}

TEST_F(FontLayoutTest, MeasuringGivesTheWiderLineAndDrawsNothing) {
    float extent[2] = {};
    font_.drawText(extent, "A\nBC", 0.0f, 0.0f, 0.0f, kSize, 2.0f, 1, 1, 1, 1, BitmapFont::kMeasureOnly);
    EXPECT_TRUE(queue_.quads2D.empty());
    // Line 1: A 10 + 1; line 2: B 6 + 1 and C 8 + 1; the width scale doubles the units.
    EXPECT_NEAR(extent[0], 16 * kUnit * 2.0f, 1e-5f);
    EXPECT_NEAR(extent[1], 2 * kSize, 1e-5f);
}

TEST_F(FontLayoutTest, EightBitTextReadsHighBytesAsCharacters) {
    float extent[2] = {};
    font_.drawText(extent, "\xC9" "A", 0.0f, 0.0f, 0.0f, kSize, 1.0f, 1, 1, 1, 1, 0);
    ASSERT_EQ(queue_.quads2D.size(), 2u);
    EXPECT_FLOAT_EQ(queue_.quads2D[0].texCoords[0][0], 30.0f / 64.0f);
    EXPECT_NEAR(extent[0], (10 + 11) * kUnit, 1e-5f);
}

TEST_F(FontLayoutTest, PagesThatAreNotReadyDrawNothingButStillAdvance) {
    BitmapFont empty;
    float extent[2] = {-1, -1};
    empty.drawText(extent, "AB", 0, 0, 0, kSize, 1, 1, 1, 1, 1, 0);
    EXPECT_TRUE(queue_.quads2D.empty());
    EXPECT_EQ(extent[0], 0.0f);
    font_.pages()[0].release();
    font_.drawText(extent, "AB", 0, 0, 0, kSize, 1, 1, 1, 1, 1, 0);
    EXPECT_TRUE(queue_.quads2D.empty());
    EXPECT_NEAR(extent[0], (11 + 7) * kUnit, 1e-5f);
}

}  // namespace
}  // namespace Tolm::Test
