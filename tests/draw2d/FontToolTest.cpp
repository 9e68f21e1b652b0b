// tolm-font: the same bytes on every run, one-line errors with status 1, missing characters
// skipped, and the debug text atlas.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draw2d/Draw2DFakes.h"
#include "render/image/ImageDecoder.h"

namespace Tolm::Test {
namespace {

// Runs the built tolm-font program through the shell and judges it from outside: by its exit
// status, its error text and the files it leaves. Small helpers start the tool and read its output
// back as bytes, and each test works in its own folder. Pages whose pixels matter are decoded to
// an image and examined through their alpha values.
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The status is the tool's exit code, or -1 when the program folder is not set or the command did
// not end by exiting. The errors are what it wrote to standard error.
struct ToolRun {
    int status;
    std::string errors;
};

ToolRun tool(const std::string& arguments, const std::string& errorFile) {
    const char* bin = std::getenv("TOLM_BIN");
    if (bin == nullptr) return {-1, "TOLM_BIN (the built programs' folder) is not set"};
    // The shell splits this line at spaces and nothing is quoted, so paths in the arguments must
    // not contain any. The error file is emptied on each run and holds only the latest messages.
    const std::string command = std::string(bin) + "/tolm-font " + arguments + " 2>" + errorFile;
    const int raw = std::system(command.c_str());
    std::ifstream in(errorFile);
    // std::system returns a wait status, not the exit code, and WEXITSTATUS has a meaning only
    // once WIFEXITED holds.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
}

// A file that does not exist reads as empty, which the tests below use to show that nothing was
// written.
std::vector<uint8_t> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

using FontToolTest = Draw2DTest;

TEST_F(FontToolTest, EveryFormatGivesTheSameBytesOnEveryRun) {
    const std::string dir = folder();
    for (const std::string format : {"v3", "old", "list"}) {
        ASSERT_EQ(tool("make " + kSans + " 20 " + dir + "a --format " + format, dir + "err").status, 0) << format;
        ASSERT_EQ(tool("make " + kSans + " 20 " + dir + "b --format " + format, dir + "err").status, 0) << format;
        EXPECT_EQ(bytesOf(dir + "a.png"), bytesOf(dir + "b.png")) << format;
        EXPECT_EQ(bytesOf(dir + "a.data"), bytesOf(dir + "b.data")) << format;
        // Two absent files would also compare equal, so the output must have content.
        EXPECT_FALSE(bytesOf(dir + "a.data").empty()) << format;
    }
}

TEST_F(FontToolTest, ErrorsAreOneLineAndStatusOne) {
    const std::string dir = folder();
    const std::string cases[] = {
        "make /nonexistent/face.ttf 16 " + dir + "x",
        "make " + kSans + " 400 " + dir + "x",  // glyphs wider than a byte field
        "make " + kSans + " 16 " + dir + "x --format v3 --pages 2",
        "make " + kSans + " 16 " + dir + "x --chars 90-80",
        "make " + kSans + " 0 " + dir + "x",
        "frobnicate",
    };
    for (const std::string& arguments : cases) {
        const ToolRun run = tool(arguments, dir + "err");
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_FALSE(run.errors.empty()) << arguments;
        // The unknown command is the exception: its message may run over several lines.
        if (arguments != "frobnicate") {
            // The first newline must be the last character. Empty text would pass too, as npos
            // equals 0 - 1, which is why emptiness is checked first.
            EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        }
    }
    // The failing runs share the base name x, so one look afterwards covers all that use it.
    EXPECT_TRUE(bytesOf(dir + "x.png").empty());
}

TEST_F(FontToolTest, CharactersTheFaceLacksAreSkippedWithAWarning) {
    const std::string dir = folder();
    const ToolRun run = tool("make " + kSans + " 16 " + dir + "f --chars 65-66,0xE000", dir + "err");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.errors.find("U+E000"), std::string::npos) << run.errors;
    const std::vector<uint8_t> description = bytesOf(dir + "f.data");
    // The header counts the glyphs written, 2, and not the 3 characters asked for.
    EXPECT_EQ(std::string(description.begin(), description.begin() + 5), "v3 2 ");

    // With none of them left, a description would be one line, which the game takes for a
    // character list; nothing is written.
    for (const std::string format : {"v3", "old", "list"}) {
        // The same character that was skipped with a warning above is an error when nothing else
        // is left.
        const ToolRun none = tool("make " + kSans + " 16 " + dir + "none --chars 0xE000 --format " + format, dir + "err");
        EXPECT_EQ(none.status, 1) << format;
        EXPECT_NE(none.errors.find("none of the characters"), std::string::npos) << none.errors;
    }
    EXPECT_TRUE(bytesOf(dir + "none.data").empty());
    EXPECT_TRUE(bytesOf(dir + "none.png").empty());
}

// A bitmap face (here BDF, as pixel fonts often come) gives FreeType's packed one-bit rows; the
// page must show its pixels as they are drawn, fully covered or clear.
TEST_F(FontToolTest, BitmapFacesKeepTheirPixels) {
    const std::string dir = folder();
    // One byte per row with the leftmost pixel in the high bit: 0x18 is 00011000, drawn as
    // ...##...
    const uint8_t rows[8] = {0x18, 0x24, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x00};
    std::string bdf =
        "STARTFONT 2.1\nFONT -test-px-medium-r-normal--8-80-75-75-c-80-iso10646-1\nSIZE 8 75 75\n"
        "FONTBOUNDINGBOX 8 8 0 -1\nSTARTPROPERTIES 2\nFONT_ASCENT 7\nFONT_DESCENT 1\nENDPROPERTIES\nCHARS 1\n"
        "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 -1\nBITMAP\n";
    for (const uint8_t row : rows) {
        // Two hex digits, the newline and the terminator fill the four bytes exactly.
        char line[4];
        std::snprintf(line, sizeof line, "%02X\n", row);
        bdf += line;
    }
    bdf += "ENDCHAR\nENDFONT\n";
    writeText(dir + "px.bdf", bdf);
    ASSERT_EQ(tool("make " + dir + "px.bdf 8 " + dir + "px --chars 65", dir + "err").status, 0);

    // "v3" header line, then: character page x y width height ...
    const std::vector<uint8_t> description = bytesOf(dir + "px.data");
    const std::string text(description.begin(), description.end());
    int character = 0, page = 0, x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + text.find('\n') + 1, "%d %d %d %d %d %d", &character, &page, &x, &y, &width,
                          &height),
              6);
    // The outer columns and the last row of this glyph are blank, yet the cell must keep the full
    // 8 x 8 box, or the comparison below would be shifted.
    ASSERT_EQ(width, 8);
    ASSERT_EQ(height, 8);
    const std::vector<uint8_t> png = bytesOf(dir + "px.png");
    Tolm_render::Image image;
    ASSERT_TRUE(Tolm_render::decodeImage(png.data(), png.size(), image));
    for (int row = 0; row < 8; ++row) {
        std::string drawn, expected;
        for (int column = 0; column < 8; ++column) {
            // Pixels take four bytes with alpha last. For a cell at (0, 0), row 1 and column 2
            // read byte (width + 2) * 4 + 3.
            const size_t at = static_cast<size_t>(((y + row) * image.width + x + column) * 4 + 3);
            // Partial coverage becomes a question mark, which the expected row never contains, so
            // a smoothed edge fails the test.
            drawn += image.bytes[at] == 255 ? '#' : image.bytes[at] == 0 ? '.' : '?';
            expected += (rows[row] & (0x80 >> column)) != 0 ? '#' : '.';
        }
        EXPECT_EQ(drawn, expected) << "row " << row;
    }
}

TEST_F(FontToolTest, DevFontIsTheEightByTwelveAtlas) {
    const std::string dir = folder();
    ASSERT_EQ(tool("devfont /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf " + dir + "devfont.png", dir + "err")
                  .status,
              0);
    const std::vector<uint8_t> png = bytesOf(dir + "devfont.png");
    Tolm_render::Image image;
    ASSERT_TRUE(Tolm_render::decodeImage(png.data(), png.size(), image));
    // The picture must divide evenly into 8 columns and 12 rows, or the cell bounds computed below
    // would drift.
    ASSERT_EQ(image.width % 8, 0);
    ASSERT_EQ(image.height % 12, 0);
    const int cellWidth = image.width / 8;
    const int cellHeight = image.height / 12;
    // The space cell (column 0, row 0) is empty, the "A" cell (33: column 1, row 4) is not.
    auto inkIn = [&](int column, int row) {
        int ink = 0;
        for (int y = row * cellHeight; y < (row + 1) * cellHeight; ++y)
            for (int x = column * cellWidth; x < (column + 1) * cellWidth; ++x)
                ink += image.bytes[static_cast<size_t>((y * image.width + x) * 4 + 3)];
        return ink;
    };
    EXPECT_EQ(inkIn(0, 0), 0);
    // Cells count from the space, so A is 65 - 32 = 33, and 33 = 4 * 8 + 1. Another starting
    // character or order would be likely to put something else here.
    EXPECT_GT(inkIn(1, 4), 0);
}

}  // namespace
}  // namespace Tolm::Test
