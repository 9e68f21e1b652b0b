// The font table read from fonts.dat, and word-wrapped text drawn with its fonts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/manager/LanguageFlag.h"
#include "draw2d/BitmapFont.h"
#include "draw2d/Draw2DFakes.h"
#include "engine/core/HeapInUse.h"
#include "engine/files/TempFolder.h"
#include "game/shell/Fonts.h"

namespace Tolm::Test {
namespace {

// Ascent 12, descent 4; A advance 10, B advance 6.
constexpr char kDescription[] =
    "v3 2 1 12 4 2 8 1 16\n"
    "65 0 0 0 8 16 0 -12 10\n"
    "66 0 10 0 6 16 1 -10 6\n";

class FontsTest : public Draw2DTest {
protected:
    void SetUp() override {
        Draw2DTest::SetUp();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(folder_.path().c_str()), 0);
        std::filesystem::create_directories("data/localisation/jp/menu");
        std::filesystem::create_directories("data/localisation/jp/game");
        const std::vector<uint8_t> png = pngOf(64, 16, std::vector<uint32_t>(64 * 16, 0xFFFFFFFFu));
        for (const char* base : {"data/localisation/white", "data/localisation/jp/menu/kana"}) {
            writeBytes(std::string(base) + ".png", png);
            writeText(std::string(base) + ".data", kDescription);
        }
        writeText("data/fonts.dat",
                  "\"WhiteStd\" 32 1.5 \"white.png\" \"kana.png\"\n"
                  "\"Bonus\" 16 1 \"white.png\"\n"
                  "\"Short\" 16 1\n"
                  "\"Escape\" 16 1 \"../../white.png\" \"../kana.png\"\n");
    }
    void TearDown() override {
        setJapaneseLanguage(false);
        // A rebuild without fonts.dat clears every font, giving its pages back while the
        // test's renderer still exists.
        std::filesystem::remove("data/fonts.dat");
        loadFonts(kUiScale);
        EXPECT_TRUE(fontTable.empty());
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        Draw2DTest::TearDown();
    }
    float quadLeft(size_t i) const {
        float view[2];
        toView(queue_.quads2D.at(i).corners[0], view);
        return view[0];
    }
    float quadTop(size_t i) const {
        float view[2];
        toView(queue_.quads2D.at(i).corners[0], view);
        return view[1];
    }

    TempFolder folder_;
    std::string oldCwd_;
};

TEST_F(FontsTest, TableSharesFontFilesAndSkipsShortLinesAndEscapingNames) {
    loadFonts(kUiScale);
    ASSERT_EQ(fontTable.size(), 2u);
    const FontRecord& white = fontTable.at(u"WhiteStd");
    EXPECT_FLOAT_EQ(white.widthFactor, 1.5f);
    EXPECT_FLOAT_EQ(white.size, 32.0f / kUiScale);
    ASSERT_NE(white.font, nullptr);
    EXPECT_EQ(white.font->glyphCount(), 2);
    EXPECT_EQ(fontTable.at(u"Bonus").font, white.font);

    // Japanese mode takes the fifth token from the menu folder; a line without it is skipped.
    setJapaneseLanguage(true);
    menuFonts = true;
    loadFonts(kUiScale);
    ASSERT_EQ(fontTable.size(), 1u);
    ASSERT_NE(fontTable.at(u"WhiteStd").font, nullptr);
    EXPECT_EQ(fontTable.at(u"WhiteStd").font->glyphCount(), 2);
    menuFonts = false;  // the game folder has no kana font
    loadFonts(kUiScale);
    EXPECT_EQ(fontTable.at(u"WhiteStd").font->glyphCount(), 0);
    menuFonts = true;
}

// The loading screen rebuilds the table at every load; the fonts it replaces are kept for the
// records copied before, and must not keep their tables with them.
TEST_F(FontsTest, RebuildsLeaveTheHeapAsItWas) {
    loadFonts(kUiScale);
    loadFonts(kUiScale);
    const long long before = heapInUse();
    for (int i = 0; i < 32; ++i) loadFonts(kUiScale);
    EXPECT_LT(heapInUse() - before, 64 * 1024) << "bytes kept by 32 rebuilds";
    ASSERT_NE(fontTable.at(u"WhiteStd").font, nullptr);
    EXPECT_EQ(fontTable.at(u"WhiteStd").font->glyphCount(), 2);
}

TEST_F(FontsTest, TextIsAlignedAndBrokenAtBarsInLinesTwiceTheSize) {
    loadFonts(kUiScale);
    const FontRecord& font = fontTable.at(u"Bonus");
    const float lineHeight = 2.0f * font.size;  // at 16:9
    float extent[2] = {};
    font.font->drawTextW(extent, u" AB", 0, 0, 0, lineHeight, 1.0f, 1, 1, 1, 1, BitmapFont::kMeasureOnly);
    const Rect rect{-0.5f, -0.25f, 1.0f, 0.5f};

    struct Case {
        int hAlign;
        float shift;  // of the line's start from the rectangle's left edge
    } cases[] = {{1, 0.0f}, {0, (rect.width - extent[0]) / 2}, {-1, rect.width - extent[0]}};
    float leftAligned = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hAlign);
        queue_.reset();
        drawTextByFontName(u"AB", u"Bonus", rect, c.hAlign, false, 1, 0, 1, 1, 1);
        ASSERT_EQ(queue_.quads2D.size(), 2u);
        EXPECT_EQ(queue_.quads2D[0].flags, 1) << "glyphs blend by their alpha";
        if (c.hAlign == 1) leftAligned = quadLeft(0);
        EXPECT_NEAR(quadLeft(0) - leftAligned, c.shift, 1e-3f);
    }

    queue_.reset();
    drawTextByFontName(u"A|A", u"Bonus", rect, 1, false, 1, 0, 1, 1, 1);
    ASSERT_EQ(queue_.quads2D.size(), 2u);
    EXPECT_NEAR(quadLeft(1), quadLeft(0), 1e-3f);
    EXPECT_NEAR(quadTop(1) - quadTop(0), lineHeight, 1e-3f);

    // Centred vertically, two lines start a line's height above the middle.
    queue_.reset();
    drawTextByFontName(u"A", u"Bonus", rect, 1, false, 1, 0, 1, 1, 1);
    const float topAligned = quadTop(0);
    queue_.reset();
    drawTextByFontName(u"A|A", u"Bonus", rect, 1, true, 1, 0, 1, 1, 1);
    ASSERT_EQ(queue_.quads2D.size(), 2u);
    EXPECT_NEAR(quadTop(0) - topAligned, (rect.height - 2 * lineHeight) / 2, 1e-3f);
}

TEST_F(FontsTest, AnUnknownFontNameDrawsNothingAndGetsAnEmptyRecord) {
    loadFonts(kUiScale);
    drawTextByFontName(u"AB", u"Missing", Rect{0, 0, 1, 1}, 0, true, 1, 0, 1, 1, 1);
    EXPECT_TRUE(queue_.quads2D.empty());
    ASSERT_EQ(fontTable.count(u"Missing"), 1u);
    EXPECT_EQ(fontTable.at(u"Missing").font, nullptr);
}

}  // namespace
}  // namespace Tolm::Test
