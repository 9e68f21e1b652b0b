// Font loading: one table over fonts made by tolm-font and by hand, in all three description
// formats, the page containers, and the descriptions that must fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "draw2d/BitmapFont.h"
#include "draw2d/CFileArray.h"
#include "draw2d/Draw2DFakes.h"
#include "engine/core/HeapInUse.h"

namespace Tolm::Test {
namespace {

// Loads bitmap fonts from files written into the test's own folder and checks what can be looked
// up afterwards. Each table row writes a page and a description, says whether the load must
// succeed and inspects the result; a refused load must also leave the font empty. Pages that hold
// several pictures use one container layout, built by one helper here for both the old-format
// fonts and the direct tests of the container reader. A further test measures the heap around a
// load and a clear.
constexpr uint32_t kSeparator = 0xFFFF00FFu;
constexpr uint32_t kInk = 0xFFFFFFFFu;

// Runs tolm-font make on DejaVu Sans at 16 pixels; the font's files are base.png, base.data.
void toolFont(const std::string& base, const std::string& options) {
    const char* bin = std::getenv("TOLM_BIN");
    ASSERT_NE(bin, nullptr);
    const std::string command = std::string(bin) + "/tolm-font make /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf 16 " +
                                base + " " + options;
    // A failed ASSERT here only leaves this helper, so the test that called it must look for a
    // fatal failure before it uses the files.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Layout: one count byte, ten four-byte sizes with the low byte first, then the files end to end,
// so data starts at byte 41. The count is passed separately from the files so that a test can
// write a header that disagrees with its contents.
std::vector<uint8_t> container(const std::vector<std::vector<uint8_t>>& files, int count) {
    std::vector<uint8_t> out(41, 0);
    out[0] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < files.size() && i < 10; ++i) {
        const uint32_t size = static_cast<uint32_t>(files[i].size());
        // A size of 300 is 0x012C and is stored as 2C 01 00 00. Slots without a file stay zero.
        for (int b = 0; b < 4; ++b) out[1 + i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(size >> (8 * b));
    }
    for (const auto& file : files) out.insert(out.end(), file.begin(), file.end());
    return out;
}

std::vector<uint8_t> plainPage(int width = 64, int height = 16) {
    return pngOf(width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), kInk));
}

// UTF-16 little-endian with its mark.
std::string utf16(const std::u16string& text, bool bigEndian = false) {
    std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (const char16_t c : text) {
        const char high = static_cast<char>(c >> 8);
        const char low = static_cast<char>(c & 0xFF);
        // U+263A becomes 3A 26 in little-endian order and 26 3A in big-endian order.
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

// A character-list page: separator colour at (0, 0) and one separator pixel in row 1 of each
// listed column.
std::vector<uint8_t> listPage(int width, int height, const std::vector<int>& separatorColumns) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height), kInk);
    pixels[0] = kSeparator;
    // Index width + x is column x of row 1. Row 0 only supplies the colour to compare with, so the
    // separators have to stand below it.
    for (const int x : separatorColumns) pixels[static_cast<size_t>(width + x)] = kSeparator;
    return pngOf(width, height, pixels);
}

// One row of the table. The files are made while the test runs, since the folder belongs to the
// running test; check is null where a refused load is all there is to see.
struct FontCase {
    const char* name;
    // Writes the font's files into the folder; returns {page path, description path}.
    std::function<std::pair<std::string, std::string>(const std::string&)> make;
    bool loads;
    std::function<void(BitmapFont&)> check;
};

// An empty page vector means that no page file is written. The path is still returned, so the font
// is asked to load a page that does not exist.
std::pair<std::string, std::string> handFont(const std::string& dir, const std::string& description,
                                              const std::vector<uint8_t>& page = plainPage()) {
    writeText(dir + "font.data", description);
    if (!page.empty()) writeBytes(dir + "font.png", page);
    return {dir + "font.png", dir + "font.data"};
}

std::string oldGlyphLines(int count) {
    std::string lines;
    // Lines run up from character 32 with x cycling through 0 to 56: i = 1 gives "33 8 0 8" and i
    // = 9 gives "41 8 0 8". A count of 95 reaches character 126.
    for (int i = 0; i < count; ++i) lines += std::to_string(32 + i) + " " + std::to_string(i % 8 * 8) + " 0 8\n";
    return lines;
}

// A v3 header starts with glyph count, page count, ascent, descent and left offset, and its
// seventh number is the letter spacing. Its glyph lines hold character, page, x, y, width, height,
// x offset, y offset and advance. Old glyph lines hold character, x, y and width, then a page when
// the header gives a page count.
const FontCase kCases[] = {
    {"ToolV3",
     [](const std::string& dir) {
         toolFont(dir + "v3", "");
         return std::pair{dir + "v3.png", dir + "v3.data"};
     },
     true,
     [](BitmapFont& font) {
         // Characters 32 to 126 make 95 glyphs, which is why 31 and 127 on either side must be
         // unknown.
         EXPECT_EQ(font.glyphCount(), 95);
         ASSERT_NE(font.find('A'), nullptr);
         EXPECT_GT(font.find('A')->advance, 0);
         // A stands on the baseline, so its top lies exactly its own height above it.
         EXPECT_EQ(font.find('A')->yOffset, -font.find('A')->height);
         EXPECT_EQ(font.find(31), nullptr);
         EXPECT_EQ(font.find(127), nullptr);
     }},
    {"ToolOld",
     [](const std::string& dir) {
         toolFont(dir + "old", "--format old");
         return std::pair{dir + "old.png", dir + "old.data"};
     },
     true,
     [](BitmapFont& font) {
         EXPECT_EQ(font.pages().size(), 1);
         ASSERT_NE(font.find('g'), nullptr);
         // Old descriptions give no height or offset per glyph: each cell is as tall as the line
         // and begins at the ascent, even for a letter with a tail.
         EXPECT_EQ(font.find('g')->height, font.metrics().lineHeight);
         EXPECT_EQ(font.find('g')->yOffset, -font.metrics().ascent);
     }},
    {"ToolOldTwoPages",
     [](const std::string& dir) {
         toolFont(dir + "paged", "--format old --pages 2");
         return std::pair{dir + "paged.png", dir + "paged.data"};
     },
     true,
     [](BitmapFont& font) {
         EXPECT_EQ(font.pages().size(), 2);
         EXPECT_GT(font.pages()[1].width(), 0);
         ASSERT_NE(font.find('~'), nullptr);
         // The last character falls on the second page and the first on page 0, so the split
         // follows character order.
         EXPECT_EQ(font.find('~')->page, 1);
         EXPECT_EQ(font.find(' ')->page, 0);
     }},
    {"ToolList",
     [](const std::string& dir) {
         toolFont(dir + "list", "--format list --chars 65-70,0x263A");
         return std::pair{dir + "list.png", dir + "list.data"};
     },
     true,
     [](BitmapFont& font) {
         // Characters 65 to 70 are six, and 0x263A is the seventh.
         EXPECT_EQ(font.glyphCount(), 7);
         ASSERT_NE(font.find(0x263A), nullptr);
         // The extra 1 is the separator column between neighbouring cells.
         EXPECT_EQ(font.find('B')->x, font.find('A')->x + font.find('A')->width + 1);
     }},
    {"V3WithoutTwoNewlinesIsACharacterList",
     [](const std::string& dir) { return handFont(dir, "v3 1 0 12 4 0 8 0 16 65 0 0 0 8 16 0 -12 8\n", plainPage(8, 6)); },
     true,
     [](BitmapFont& font) {
         // The height comes from the 8 x 6 page. Read as v3, the header would have given 12 + 4 =
         // 16.
         EXPECT_EQ(font.metrics().lineHeight, 6);
         // As a character list the text holds the digits 6 and 5 but no letter A; only the v3
         // reading would turn 65 into one.
         EXPECT_EQ(font.find('A'), nullptr);
     }},
    {"OldTwoNumbersHaveNoPageCount",
     [](const std::string& dir) { return handFont(dir, "16 95\n" + oldGlyphLines(95)); },
     true,
     [](BitmapFont& font) {
         EXPECT_EQ(font.pages().size(), 1);
         EXPECT_EQ(font.glyphCount(), 95);
         // The ascent is three quarters of the line height, here 12 of 16.
         EXPECT_EQ(font.metrics().ascent, 12);
         EXPECT_EQ(font.find('!')->advance, 8);
     }},
    {"OldThirdNumberIsThePageCount",
     [](const std::string& dir) {
         // The two pages differ in width, so the check can tell that the second picture really
         // landed on page 1.
         writeBytes(dir + "pages.png", container({plainPage(), plainPage(32, 16)}, 2));
         writeText(dir + "font.data", "16 3 2\n65 0 0 5 0\n66 5 0 6 1\n67 11 0 7 1\n");
         return std::pair{dir + "pages.png", dir + "font.data"};
     },
     true,
     [](BitmapFont& font) {
         EXPECT_EQ(font.pages().size(), 2);
         EXPECT_EQ(font.pages()[1].width(), 32);
         EXPECT_EQ(font.find('B')->page, 1);
     }},
    {"OldHeight172KeepsItsOffset",
     [](const std::string& dir) { return handFont(dir, "172 2\n65 0 0 5\n66 5 0 5\n"); },
     true,
     [](BitmapFont& font) {
         // Three quarters of 172 is 129, the same share as for a height of 16.
         EXPECT_EQ(font.metrics().ascent, 129);
         EXPECT_EQ(font.find('A')->yOffset, -129);
     }},
    {"ListAdjacentSeparatorsAndRepeats",
     // A gets columns 0-1, B an empty cell, A again 4-5, C 7-8.
     [](const std::string& dir) { return handFont(dir, utf16(u"ABAC"), listPage(12, 4, {2, 3, 6, 9})); },
     true,
     [](BitmapFont& font) {
         // Four listed characters leave two glyphs: B's cell between columns 2 and 3 has no width
         // and is dropped, and the second A replaces the first.
         EXPECT_EQ(font.glyphCount(), 2);
         EXPECT_EQ(font.find('B'), nullptr);
         ASSERT_NE(font.find('A'), nullptr);
         EXPECT_EQ(font.find('A')->x, 4);
         EXPECT_EQ(font.find('A')->width, 2);
         // The separator in column 6 ends A's second cell, so C starts at 7 and runs to the
         // separator in column 9, two columns wide.
         EXPECT_EQ(font.find('C')->x, 7);
         EXPECT_EQ(font.find('C')->advance, 2);
         EXPECT_EQ(font.find('C')->yOffset, -3);
     }},
    {"ListBigEndian",
     [](const std::string& dir) { return handFont(dir, utf16(u"\x263A", true), listPage(8, 4, {5})); },
     true,
     [](BitmapFont& font) {
         ASSERT_NE(font.find(0x263A), nullptr);
         // The only separator is in column 5, which leaves columns 0 to 4. With its bytes swapped
         // the character would be filed under 0x3A26 and not be found.
         EXPECT_EQ(font.find(0x263A)->width, 5);
     }},
    {"V3UnsortedFindsWhatSortedFinds",
     [](const std::string& dir) {
         return handFont(dir, "v3 3 1 12 4 0 8 0 16\n67 0 20 0 8 16 0 -12 9\n65 0 0 0 8 16 0 -12 7\n"
                              "66 0 10 0 8 16 0 -12 8\n");
     },
     true,
     [](BitmapFont& font) {
         // The file lists C, A, B. A search that relied on the file's order could miss some of
         // them, so each is checked by its own x.
         for (const auto& [c, x] : {std::pair{'A', 0}, std::pair{'B', 10}, std::pair{'C', 20}}) {
             ASSERT_NE(font.find(static_cast<uint16_t>(c)), nullptr) << c;
             EXPECT_EQ(font.find(static_cast<uint16_t>(c))->x, x) << c;
         }
         EXPECT_EQ(font.find('D'), nullptr);
     }},
    {"V3GlyphOnAMissingPageIsDropped",
     [](const std::string& dir) { return handFont(dir, "v3 2 1 12 4 0 8 0 16\n65 1 0 0 8 16 0 -12 7\n66 0 10 0 8 16 0 -12 8\n"); },
     true,
     [](BitmapFont& font) {
         // The header promises one page, so page 1 does not exist. Only the glyph that names it is
         // lost; the load succeeds and B remains.
         EXPECT_EQ(font.find('A'), nullptr);
         EXPECT_NE(font.find('B'), nullptr);
     }},
    // An editor that saves UTF-8 with its mark puts EF BB BF before the text descriptions.
    {"V3AfterAUtf8Mark",
     [](const std::string& dir) { return handFont(dir, "\xEF\xBB\xBFv3 1 1 12 4 0 8 0 16\n65 0 0 0 8 16 0 -12 7\n\n"); },
     true,
     [](BitmapFont& font) {
         // The ascent is the header's own number, which shows that the text behind the mark was
         // still recognised as v3.
         EXPECT_EQ(font.metrics().ascent, 12);
         ASSERT_NE(font.find('A'), nullptr);
         EXPECT_EQ(font.find('A')->advance, 7);
     }},
    {"OldAfterAUtf8Mark",
     [](const std::string& dir) { return handFont(dir, "\xEF\xBB\xBF" "16 2\n65 0 0 5\n66 5 0 6\n"); },
     true,
     [](BitmapFont& font) {
         EXPECT_EQ(font.pages().size(), 1);
         EXPECT_EQ(font.metrics().lineHeight, 16);
         ASSERT_NE(font.find('B'), nullptr);
         EXPECT_EQ(font.find('B')->advance, 6);
     }},
    {"V3WidthBeyondAByteFails",
     [](const std::string& dir) { return handFont(dir, "v3 1 1 12 4 0 8 0 16\n65 0 0 0 300 16 0 -12 7\n\n"); }, false,
     nullptr},
    {"V3HugeCountOverAShortFileFails",
     [](const std::string& dir) { return handFont(dir, "v3 2000000000 1 12 4 0 8 0 16\n65 0 0 0 8 16 0 -12 7\n\n"); },
     false, nullptr},
    // Metrics add up in layout (ascent + descent, advance + letter spacing): they stay within
    // 16 bits, the range of glyph positions.
    {"V3MetricsAtSixteenBitsLoadAndLayOut",
     [](const std::string& dir) {
         // Ascent, descent and letter spacing are at the top of the signed 16-bit range and the
         // left offset is at its bottom.
         return handFont(dir, "v3 1 1 32767 32767 -32768 8 32767 16\n65 0 0 0 8 16 0 -12 10\n\n");
     },
     true,
     [](BitmapFont& font) {
         float extent[2] = {};
         font.drawTextW(extent, u"AA", 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1, 1, 1, 1, BitmapFont::kMeasureOnly);
         // Each A moves the pen by 10 + 32767 units, and a size of 1.0 is spread over 32767 +
         // 32767 = 65534 units, so two letters measure just over 1.
         EXPECT_FLOAT_EQ(extent[0], 2.0f * (10 + 32767) / 65534.0f);
         EXPECT_FLOAT_EQ(extent[1], 1.0f);
     }},
    {"V3AscentBeyondSixteenBitsFails",
     [](const std::string& dir) {
         // An ascent of 2147483647 plus a descent of 1 does not fit a 32-bit signed integer, so
         // such a header has to be refused before layout adds them.
         return handFont(dir, "v3 1 1 2147483647 1 0 8 2147483647 16\n65 0 0 0 8 16 0 -12 10\n\n");
     },
     false, nullptr},
    {"V3LetterSpacingBeyondSixteenBitsFails",
     [](const std::string& dir) { return handFont(dir, "v3 1 1 12 4 0 8 -40000 16\n65 0 0 0 8 16 0 -12 10\n\n"); },
     false, nullptr},
    {"V3ShortGlyphFails",
     [](const std::string& dir) { return handFont(dir, "v3 1 1 12 4 0 8 0 16\n65 0 0 0 8\n\n"); }, false, nullptr},
    {"V3MissingPageLoadsWithAnEmptyPage",
     [](const std::string& dir) { return handFont(dir, "v3 1 1 12 4 0 8 0 16\n65 0 0 0 8 16 0 -12 7\n\n", {}); },
     true,
     [](BitmapFont& font) {
         // The page keeps its place in the list with width 0. A v3 description carries the
         // advances itself, so text can still be measured.
         ASSERT_EQ(font.pages().size(), 1);
         EXPECT_EQ(font.pages()[0].width(), 0);
         ASSERT_NE(font.find('A'), nullptr);
         EXPECT_EQ(font.find('A')->advance, 7);
     }},
    {"ListMissingPageLoadsWithoutGlyphs", [](const std::string& dir) { return handFont(dir, utf16(u"AB"), {}); }, true,
     [](BitmapFont& font) {
         EXPECT_EQ(font.pages().size(), 1);
         // Cells of a character list are found from the page's separator pixels, so without the
         // page there are no widths and no glyphs.
         EXPECT_EQ(font.glyphCount(), 0);
     }},
    {"OldMissingPageFails", [](const std::string& dir) { return handFont(dir, "16 2\n65 0 0 5\n66 5 0 6\n", {}); },
     false, nullptr},
    {"OldPageCountAboveTenFails",
     [](const std::string& dir) { return handFont(dir, "16 2 11\n65 0 0 5 0\n66 5 0 6 0\n"); }, false, nullptr},
    {"OldContainerSizesPastTheFileFail",
     [](const std::string& dir) {
         std::vector<uint8_t> packed = container({plainPage(), plainPage()}, 2);
         // The header still states the full size of both pages. The first is whole; the second now
         // reaches ten bytes past the end.
         packed.resize(packed.size() - 10);
         writeBytes(dir + "pages.png", packed);
         writeText(dir + "font.data", "16 2 2\n65 0 0 5 0\n66 5 0 6 1\n");
         return std::pair{dir + "pages.png", dir + "font.data"};
     },
     false, nullptr},
    {"OldGlyphMissingNumbersFails", [](const std::string& dir) { return handFont(dir, "16 2\n65 0 0 5\n66 5\n"); },
     false, nullptr},
    {"MissingDescriptionFails",
     [](const std::string& dir) { return std::pair{dir + "none.png", dir + "none.data"}; }, false, nullptr},
};

// GoogleTest finds this by argument lookup and prints the row's name in its messages; otherwise it
// would dump the bytes of the struct.
void PrintTo(const FontCase& c, std::ostream* out) { *out << c.name; }

class FontLoadTest : public Draw2DTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontLoadTest, LoadsAsDescribed) {
    const FontCase& c = GetParam();
    const auto [page, description] = c.make(folder());
    // The folder may lack its files when the tool failed, and load would then only add a
    // misleading second failure.
    if (HasFatalFailure()) return;
    BitmapFont font;
    ASSERT_EQ(font.load(page.c_str(), description.c_str()), c.loads);
    if (c.check) c.check(font);
    // A refused load must not leave half a font behind: no glyphs, no pages, and lookups that find
    // nothing.
    if (!c.loads) {
        EXPECT_EQ(font.glyphCount(), 0);
        EXPECT_EQ(font.pages().size(), 0);
        EXPECT_EQ(font.find('A'), nullptr);
    }
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Fonts, FontLoadTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

// The game clears the fonts it replaces and keeps their objects: a cleared font must hold no
// more than an empty one, or every rebuild of the font table keeps a full font's tables. The
// font is loaded without its page, whose texture the renderer may give back later.
class FontClearTest : public Draw2DTest {};

TEST_F(FontClearTest, AClearedFontGivesBackItsTables) {
    const auto [page, description] = handFont(folder(), "v3 1 1 12 4 0 8 0 16\n65 0 0 0 8 16 0 -12 7\n", {});
    // The first load also sets up what the log and the file system keep for good.
    ASSERT_TRUE(BitmapFont().load(page.c_str(), description.c_str()));
    BitmapFont font;
    // Measured after the font object exists, so the difference counts only what load allocates and
    // clear fails to return.
    const long long empty = heapInUse();
    ASSERT_TRUE(font.load(page.c_str(), description.c_str()));
    ASSERT_NE(font.find('A'), nullptr);
    font.clear();
    EXPECT_EQ(font.find('A'), nullptr);
    EXPECT_LE(heapInUse() - empty, 1024) << "bytes kept by the cleared font";
}

class CFileArrayTest : public Draw2DTest {};

TEST_F(CFileArrayTest, SubFilesFollowTheHeaderInOrder) {
    std::vector<std::vector<uint8_t>> files;
    for (const int size : {100, 200, 300}) files.emplace_back(static_cast<size_t>(size), 0);
    std::vector<uint8_t> bytes = container(files, 3);
    // The pattern starts after the header, which has to stay intact. As 7 is odd, the values
    // repeat only after 256 bytes, so a wrong offset shows up in the byte read.
    for (size_t i = 41; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    const std::string path = folder() + "pack.bin";
    writeBytes(path, bytes);
    CFileArray pack(path.c_str());
    ASSERT_NE(pack.mode(), 0u);
    // A valid header alone selects nothing, so the size is 0 until select succeeds.
    EXPECT_EQ(pack.size(), 0);
    ASSERT_TRUE(pack.select(2));
    EXPECT_EQ(pack.size(), 300);
    EXPECT_EQ(pack.tell(), 0);
    uint8_t first = 0;
    ASSERT_EQ(pack.read(&first, 1), 1);
    // File 2 begins at 41 + 100 + 200 = 341; 341 * 7 = 2387, which is 83 in a byte.
    EXPECT_EQ(first, static_cast<uint8_t>(341 * 7));
    ASSERT_TRUE(pack.select(1));
    pack.seek(10000);
    // A seek past the end stops at the end of the selected file, not in the file that follows it.
    EXPECT_EQ(pack.tell(), 200);
    pack.seek(150);
    std::vector<uint8_t> rest(400);
    // From 150 only 50 of the 200 bytes are left. The read stops there, although file 2 follows
    // directly in the pack.
    EXPECT_EQ(pack.read(rest.data(), 400), 50);
    EXPECT_EQ(rest[0], static_cast<uint8_t>((41 + 100 + 150) * 7));
    EXPECT_FALSE(pack.select(3));
    EXPECT_FALSE(pack.select(-1));
    // A refused select drops the earlier selection, so nothing more can be read from file 1.
    EXPECT_EQ(pack.read(rest.data(), 4), 0);
}

TEST_F(CFileArrayTest, HeadersThatDoNotFitTheFileAreRefused) {
    const std::string dir = folder();
    // The count byte says 11 while the header has room for ten sizes.
    std::vector<uint8_t> elevenFiles = container(std::vector<std::vector<uint8_t>>(10, std::vector<uint8_t>(1)), 11);
    std::vector<uint8_t> negative = container({std::vector<uint8_t>(4)}, 1);
    // Byte 4 is the high byte of the first size, so 0x80 makes it negative as a signed 32-bit
    // number.
    negative[4] = 0x80;
    std::vector<uint8_t> pastTheEnd = container({std::vector<uint8_t>(4)}, 1);
    // The size says 5 but only 4 bytes follow the header.
    pastTheEnd[1] = 5;
    // Twenty bytes are fewer than the 41 of the header itself.
    const std::vector<uint8_t> truncated(20, 0);
    int index = 0;
    for (const auto& bytes : {elevenFiles, negative, pastTheEnd, truncated}) {
        const std::string path = dir + std::to_string(index++) + ".bin";
        writeBytes(path, bytes);
        CFileArray pack(path.c_str());
        // The index has already moved on, so a message shows the file's number plus one.
        EXPECT_EQ(pack.mode(), 0u) << index;
        EXPECT_FALSE(pack.select(0)) << index;
    }
    CFileArray missing((dir + "missing.bin").c_str());
    EXPECT_EQ(missing.mode(), 0u);
}

}  // namespace
}  // namespace Tolm::Test
