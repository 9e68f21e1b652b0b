/*
 * Checks text wrapping and line placement against a fixed-width measure, so each expected width
 * can be worked out by counting characters. The wrap cases run through one parameterised test that
 * compares whole line lists. The layout test then feeds a two-line text through each alignment and
 * checks where the lines start.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/TextLayout.h"

namespace {

using Tolm::WString;

// A fixed-width font: every character, the space included, is 0.1 wide.
float fixedWidth(const WString& text) { return 0.1f * static_cast<float>(text.size()); }

struct WrapCase {
    const char* name;
    const char16_t* text;
    float width;
    std::vector<WString> lines;
};

// Expected lines start with a space because each word is added with one in front, and that space
// counts towards the width. At width 0.65, " aa bb" measures 0.6 and fits, while a third word
// would make 0.9 and goes to the next line.
const WrapCase kWrapCases[] = {
    {"FitsOnOneLine", u"one two", 1.0f, {u" one two"}},
    {"BarBreaksWithoutSpaces", u"left|right", 5.0f, {u" left", u" right"}},
    {"TrailingBarBreaksNothing", u"end|", 5.0f, {u" end"}},
    {"WrapsBeforeTheWordThatOverflows", u"aa bb cc dd", 0.65f, {u" aa bb", u" cc dd"}},
    {"WideWordStandsAlone", u"a verylongword b", 0.5f, {u" a", u" verylongword", u" b"}},
    {"WideFirstWord", u"verylongword b", 0.5f, {u" verylongword", u" b"}},
    {"RunsOfSpacesAreOneSeparator", u"a    b", 1.0f, {u" a b"}},
    {"EmptyTextIsOneEmptyLine", u"", 1.0f, {u""}},
};

class TextWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrap, Lines) {
    const WrapCase& c = GetParam();
    EXPECT_EQ(Tolm::wrapText(c.text, c.width, &fixedWidth), c.lines);
}

INSTANTIATE_TEST_SUITE_P(TextLayout, TextWrap, ::testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLayout, AlignmentAndVerticalCentring) {
    const Tolm::Rect rect{-1.0f, -0.5f, 2.0f, 1.0f};
    struct Case {
        int hAlign;
        bool vCentre;
        float firstX, firstY;
    } cases[] = {
        // " ab" is 0.3 wide: left edge, centred, right edge.
        {1, false, -1.0f, -0.5f},
        {0, false, -0.15f, -0.5f},
        {-1, false, 0.7f, -0.5f},
        // Two lines of 0.2 in a rectangle 1.0 high: 0.3 above them.
        {1, true, -1.0f, -0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hAlign);
        // The bar forces two lines whatever the rectangle's width, and each is aligned by its own
        // width: right-aligned, " cdef" is 0.5 wide and starts at 0.5.
        const std::vector<Tolm::PlacedLine> lines = Tolm::layoutText(u"ab|cdef", rect, c.hAlign, c.vCentre, 0.2f, &fixedWidth);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_FLOAT_EQ(lines[0].x, c.firstX);
        EXPECT_NEAR(lines[0].y, c.firstY, 1e-6f);
        EXPECT_NEAR(lines[1].y, c.firstY + 0.2f, 1e-6f);
        // A right-aligned line ends at the rectangle's right edge.
        if (c.hAlign == -1) {
            EXPECT_FLOAT_EQ(lines[1].x + fixedWidth(lines[1].text), 1.0f);
        }
    }
}

}  // namespace
