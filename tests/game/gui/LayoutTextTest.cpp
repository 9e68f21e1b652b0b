// Layout files read in one go give the lines the engine's line reader gives, byte for byte:
// line breaks of every kind, carriage returns anywhere, zero bytes, marks and non-ASCII text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/files/LineFiles.h"
#include "game/gui/LayoutText.h"
#include "game/shell/ShellFiles.h"

namespace {

// Writes the bytes of each case to a layout file, reads it with both Tolm::readNarrowLines and
// readLayoutLines, and requires equal lists of lines. The engine's reader supplies the expected
// result, so no case spells out its lines.
struct TextCase {
    const char* name;
    std::string bytes;
};

class LayoutText : public ::testing::TestWithParam<TextCase> {
protected:
    ShellFolder shell_;
};

TEST_P(LayoutText, LinesMatchTheEngineReader) {
    shell_.folder.write("ui/layers_JX.txt", GetParam().bytes);
    std::vector<std::string> expected;
    Tolm::readNarrowLines(expected, "ui/layers_JX.txt");
    // The lines are views and own no characters, so text stays alive and untouched until they are
    // copied into strings below.
    std::string text;
    std::vector<std::string_view> lines;
    readLayoutLines("ui/layers_JX.txt", text, lines);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected);
}

using namespace std::string_literals;

// The s suffix keeps zero bytes: "a\0b\0\nc"s has six bytes, where a plain literal would end at
// the first zero. The marks are separate literals because a hex escape would otherwise take the
// following 'a' as another digit.
INSTANTIATE_TEST_SUITE_P(
    Files, LayoutText,
    ::testing::Values(TextCase{"Empty", ""}, TextCase{"OneBreak", "\n"},
                      TextCase{"TrailingBreak", "1920, 1080, 0\nlayer a.png CANVAS_A 0 0 10 10\n"},
                      TextCase{"NoTrailingBreak", "1920, 1080, 0\nlayer a.png CANVAS_A 0 0 10 10"},
                      TextCase{"EmptyLines", "a\n\n\nb\n\n"}, TextCase{"CarriageReturns", "a\r\nb\r\n"},
                      TextCase{"CarriageReturnInsideALine", "lay\rer a.png\n"},
                      TextCase{"LoneCarriageReturnAfterTheLastBreak", "a\n\r"}, TextCase{"OnlyACarriageReturn", "\r"},
                      TextCase{"ZeroBytesEndLines", "a\0b\0\nc"s}, TextCase{"Utf8Mark", "\xEF\xBB\xBF" "a\nb\n"},
                      TextCase{"Utf8Text", "layer \xC5\xBC.png CANVAS_A 0 0 1 1\n"},
                      TextCase{"StrayHighBytes", "a\xFF\xC0\n\x80z"}, TextCase{"Utf16Mark", "\xFF\xFE" "a\0\n\0b\0"s}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Both outputs start filled, so lines left from an earlier read would show.
TEST(LayoutTextMissing, AMissingFileGivesNoLines) {
    ShellFolder shell;
    std::string text = "left over";
    std::vector<std::string_view> lines{"stale"};
    readLayoutLines("ui/none.txt", text, lines);
    EXPECT_TRUE(lines.empty());
}

}  // namespace
