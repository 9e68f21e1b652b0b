/*
 * Reads the three kinds of font description into one form: metrics plus glyphs sorted by
 * character. detectFontFormat chooses the kind from the first bytes. Each reader resets its
 * output, brings every glyph to the same nine numbers, has makeGlyph check and store them, and
 * ends in finish, which limits the count and sorts. The output may be partly filled when a reader
 * returns false, so it is usable only after true.
 */
#include "draw2d/FontDescription.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"

namespace Tolm {

namespace {

// A bound that no glyph value reaches, so that huge numbers stay comparable without overflow.
constexpr int64_t kNumberLimit = int64_t{1} << 40;
// The fewest bytes a glyph line of the v3 format takes: nine one-digit numbers and their
// separators. Bounds what a header's count may reserve.
constexpr size_t kMinV3GlyphBytes = 18;
// 65535, so that a glyph count, which the font's 16-bit character table uses to mean "no glyph",
// still fits an entry.
constexpr size_t kMaxGlyphs = std::numeric_limits<uint16_t>::max();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Reads n decimal integers as "%d" would, each after optional blanks, from text[pos..]. Returns
// the characters consumed, or 0 when fewer than n numbers are there.
size_t readInts(const std::string& text, size_t pos, int n, int64_t* values) {
    const size_t start = pos;
    for (int i = 0; i < n; ++i) {
        while (pos < text.size() && isBlank(text[pos])) ++pos;
        bool negative = false;
        // A sign must be followed directly by a digit; "- 5" fails the check below.
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) negative = text[pos++] == '-';
        if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return 0;
        int64_t value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Clamped after every digit, so value * 10 + 9 stays far inside 64 bits however long
            // the number is. The clamped value then fails the range checks instead of wrapping
            // into a valid one.
            value = std::min(value * 10 + (text[pos] - '0'), kNumberLimit);
            ++pos;
        }
        values[i] = negative ? -value : value;
    }
    return pos - start;
}

// The description as text, ending at its first NUL like a C string.
std::string asText(const uint8_t* data, size_t size) {
    const void* nul = std::memchr(data, 0, size);
    const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) : size;
    return std::string(reinterpret_cast<const char*>(data), length);
}

// Returns whether value lies in low..high, both included, and logs the glyph and field when it
// does not.
bool inRange(int index, int64_t character, const char* field, int64_t value, int64_t low, int64_t high) {
    if (value >= low && value <= high) return true;
    logError(engineLog, "BitmapFont - glyph %d (character %lld): %s %lld does not fit %lld..%lld\n", index,
             static_cast<long long>(character), field, static_cast<long long>(value), static_cast<long long>(low),
             static_cast<long long>(high));
    return false;
}

// Checks and stores one glyph: values = character, page, x, y, width, height, x offset,
// y offset, advance.
bool makeGlyph(int index, const int64_t v[9], Glyph& glyph) {
    const int64_t c = v[0];
    // All nine are checked before the narrowing casts below, which would otherwise quietly turn a
    // width of 256 into 0. The chain stops at the first bad field, so one message is logged per
    // glyph.
    if (!inRange(index, c, "character", c, 0, 0xFFFF) || !inRange(index, c, "page", v[1], 0, 0xFF) ||
        !inRange(index, c, "x", v[2], INT16_MIN, INT16_MAX) || !inRange(index, c, "y", v[3], INT16_MIN, INT16_MAX) ||
        !inRange(index, c, "width", v[4], 0, 0xFF) || !inRange(index, c, "height", v[5], 0, 0xFF) ||
        !inRange(index, c, "x offset", v[6], INT8_MIN, INT8_MAX) ||
        !inRange(index, c, "y offset", v[7], INT16_MIN, INT16_MAX) || !inRange(index, c, "advance", v[8], 0, 0xFF))
        return false;
    glyph.character = static_cast<uint16_t>(v[0]);
    glyph.page = static_cast<uint8_t>(v[1]);
    glyph.x = static_cast<int16_t>(v[2]);
    glyph.y = static_cast<int16_t>(v[3]);
    glyph.width = static_cast<uint8_t>(v[4]);
    glyph.height = static_cast<uint8_t>(v[5]);
    glyph.xOffset = static_cast<int8_t>(v[6]);
    glyph.yOffset = static_cast<int16_t>(v[7]);
    glyph.advance = static_cast<uint8_t>(v[8]);
    return true;
}

// Adds the glyph unless its page does not exist.
void keepOnPage(const Glyph& glyph, int index, int pageCount, std::vector<Glyph>& glyphs) {
    // A wrong page costs only this glyph, whereas a value out of range fails the whole
    // description.
    if (glyph.page < pageCount) {
        glyphs.push_back(glyph);
        return;
    }
    logWarning(engineLog, "BitmapFont - glyph %d (character %d) is on page %d of %d; dropped\n", index,
               glyph.character, glyph.page, pageCount);
}

bool finish(FontDescription& out) {
    if (out.glyphs.size() > kMaxGlyphs) {
        logError(engineLog, "BitmapFont - %zu glyphs, more than the character map can index\n", out.glyphs.size());
        return false;
    }
    // The font's character table and lookup need ascending characters. The stable sort keeps
    // duplicates in file order, so the first one listed is the one found.
    std::stable_sort(out.glyphs.begin(), out.glyphs.end(),
                     [](const Glyph& a, const Glyph& b) { return a.character < b.character; });
    return true;
}

size_t reservation(int64_t count, size_t bytesLeft) {
    // Keeps a false count from reserving huge memory: a count of 1000000 with 180 bytes left
    // reserves 180 / 18 + 1 = 11 glyphs. It is only a hint, the vector still grows if needed.
    return static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(bytesLeft / kMinV3GlyphBytes + 1)));
}

}  // namespace

FontFormat detectFontFormat(const uint8_t* data, size_t size) {
    const size_t scanned = std::min<size_t>(size, 100);
    const auto newlines = std::count(data, data + scanned, static_cast<uint8_t>('\n'));
    // The text formats have line breaks early on; fewer than two in the first 100 bytes means a
    // character list, even if the data begins with "v3 ".
    if (newlines < 2) return FontFormat::CharacterList;
    return size >= 3 && std::memcmp(data, "v3 ", 3) == 0 ? FontFormat::V3 : FontFormat::OldText;
}

bool readV3Description(const uint8_t* data, size_t size, int pageCount, FontDescription& out) {
    out = FontDescription{};
    const std::string text = asText(data, size);
    if (text.compare(0, 2, "v3") != 0) return false;
    size_t pos = 2;
    // The blank of "v3 " in a scanf format matches any run of blanks, none included.
    while (pos < text.size() && isBlank(text[pos])) ++pos;
    // The count comes first and the metrics are numbers 2 to 7. Number 1 is read to keep the
    // positions right but is not stored.
    int64_t header[8];
    const size_t consumed = readInts(text, pos, 8, header);
    if (consumed == 0) {
        logError(engineLog, "BitmapFont - v3 header unreadable\n");
        return false;
    }
    pos += consumed;
    const int64_t count = header[0];
    if (count < 0) {
        logError(engineLog, "BitmapFont - v3 glyph count %lld\n", static_cast<long long>(count));
        return false;
    }
    // Layout adds the metrics to each other and to glyph values; within the 16 bits of glyph
    // positions every such sum stays an int.
    static const char* const kMetricNames[8] = {nullptr,        nullptr,        "ascent",         "descent",
                                                "left offset", "widest glyph", "letter spacing", "line height"};
    for (int i = 2; i < 8; ++i) {
        if (header[i] < INT16_MIN || header[i] > INT16_MAX) {
            logError(engineLog, "BitmapFont - v3 header: %s %lld does not fit %d..%d\n", kMetricNames[i],
                     static_cast<long long>(header[i]), INT16_MIN, INT16_MAX);
            return false;
        }
    }
    FontMetrics& m = out.metrics;
    m.ascent = static_cast<int>(header[2]);
    m.descent = static_cast<int>(header[3]);
    m.leftOffset = static_cast<int>(header[4]);
    m.maxGlyphWidth = static_cast<int>(header[5]);
    m.letterSpacing = static_cast<int>(header[6]);
    m.lineHeight = static_cast<int>(header[7]);
    out.glyphs.reserve(reservation(count, text.size() - pos));
    for (int64_t i = 0; i < count; ++i) {
        int64_t v[9];
        const size_t used = readInts(text, pos, 9, v);
        // Fewer glyphs than the header promised fails the description; text after the last
        // promised glyph is not looked at.
        if (used == 0) {
            logError(engineLog, "BitmapFont - v3 glyph %lld of %lld unreadable\n", static_cast<long long>(i),
                     static_cast<long long>(count));
            return false;
        }
        pos += used;
        Glyph glyph;
        if (!makeGlyph(static_cast<int>(i), v, glyph)) return false;
        keepOnPage(glyph, static_cast<int>(i), pageCount, out.glyphs);
        // One glyph over the limit is enough for finish to refuse the font, so the rest need not
        // be read.
        if (out.glyphs.size() > kMaxGlyphs) break;
    }
    return finish(out);
}

bool readOldTextDescription(const uint8_t* data, size_t size, FontDescription& out) {
    out = FontDescription{};
    const std::string text = asText(data, size);
    const size_t newline = text.find('\n');
    int64_t header[3];
    // Only height and count are read at first, to see where the second number ends on the line.
    size_t consumed = readInts(text, 0, 2, header);
    if (consumed == 0) {
        logError(engineLog, "BitmapFont - old description header unreadable\n");
        return false;
    }
    // More text on the first line after the second number means a page count. "32 95\n" ends its
    // numbers at 5, where the newline is, so there are no pages; in "32 95 2\n" the newline is at
    // 7, so a third number is read.
    const bool hasPages = newline != std::string::npos && consumed < newline;
    if (hasPages) {
        // Read again from the start, so consumed covers all three numbers.
        consumed = readInts(text, 0, 3, header);
        if (consumed == 0 || header[2] < 1 || header[2] > kMaxFontPages) {
            logError(engineLog, "BitmapFont - old description page count unreadable or not 1..%d\n", kMaxFontPages);
            return false;
        }
        out.pageCount = static_cast<int>(header[2]);
    }
    const int64_t height = header[0];
    const int64_t count = header[1];
    if (height < 0 || height > 0xFF || count < 0) {
        logError(engineLog, "BitmapFont - old description height %lld or count %lld out of range\n",
                 static_cast<long long>(height), static_cast<long long>(count));
        return false;
    }
    FontMetrics& m = out.metrics;
    // The format has no ascent, so three quarters of the height is used. The descent is the
    // remainder, which keeps the sum exact under integer division: 33 gives 24 and 9.
    m.ascent = static_cast<int>(height * 3 / 4);
    m.descent = static_cast<int>(height) - m.ascent;
    m.lineHeight = static_cast<int>(height);
    size_t pos = consumed;
    out.glyphs.reserve(reservation(count, text.size() - pos));
    // A glyph line holds character, x, y and width, then the page when the header gave a page
    // count. The rest is derived: the header's height serves every glyph, the width is also the
    // advance, and a y offset of -ascent puts the glyph's top at the top of the line.
    const int numbers = hasPages ? 5 : 4;
    for (int64_t i = 0; i < count; ++i) {
        // Zeroed so that read[4], the page, is 0 when only four numbers are read.
        int64_t read[5] = {0, 0, 0, 0, 0};
        const size_t used = readInts(text, pos, numbers, read);
        if (used == 0) {
            logError(engineLog, "BitmapFont - old description glyph %lld of %lld unreadable\n",
                     static_cast<long long>(i), static_cast<long long>(count));
            return false;
        }
        pos += used;
        // character, page, x, y, width, height, x offset, y offset, advance
        const int64_t v[9] = {read[0], read[4], read[1], read[2], read[3], height, 0, -m.ascent, read[3]};
        Glyph glyph;
        if (!makeGlyph(static_cast<int>(i), v, glyph)) return false;
        m.maxGlyphWidth = std::max(m.maxGlyphWidth, static_cast<int>(glyph.width));
        keepOnPage(glyph, static_cast<int>(i), out.pageCount, out.glyphs);
        if (out.glyphs.size() > kMaxGlyphs) break;
    }
    return finish(out);
}

// The description holds only characters; where their glyphs lie is found on the page, whose cells
// are divided by columns containing the separator colour. The n-th cell from the left belongs to
// the n-th character. Without a page there are no cells, and the result is a valid font with no
// glyphs.
bool readCharacterListDescription(const uint8_t* data, size_t size, int pageWidth, int pageHeight,
                                  const std::function<uint32_t(int, int)>& pixel, FontDescription& out) {
    out = FontDescription{};
    // The first two bytes are the byte-order mark; FE FF says big-endian, anything else is read
    // little-endian.
    const bool bigEndian = size >= 2 && data[0] == 0xFE && data[1] == 0xFF;
    std::vector<uint16_t> characters;
    // Starts behind the mark; an odd byte at the end is ignored.
    for (size_t i = 2; i + 1 < size; i += 2) {
        const uint16_t unit = bigEndian ? static_cast<uint16_t>(data[i] << 8 | data[i + 1])
                                        : static_cast<uint16_t>(data[i + 1] << 8 | data[i]);
        if (unit == 0) break;
        characters.push_back(unit);
    }
    const int height = std::max(pageHeight, 0);
    FontMetrics& m = out.metrics;
    m.ascent = height * 3 / 4;
    m.descent = height - m.ascent;
    m.lineHeight = height;

    struct Cell {
        uint16_t character;
        int start;
        int width;
    };
    std::vector<Cell> cells;
    if (pageWidth > 0 && height > 0) {
        // The top left pixel defines the separator colour. The search below starts at row 1, so
        // that pixel itself does not close a cell.
        const uint32_t separator = pixel(0, 0);
        int cellStart = 0;
        // Ends at the page's edge or once every character has its cell. Characters left over when
        // the separators run out get no glyph.
        for (int x = 0; x < pageWidth && cells.size() < characters.size(); ++x) {
            for (int y = 1; y < height; ++y) {
                // With separators in columns 10 and 21, the first cell starts at 0 and the second
                // at 11, both 10 wide. Two separator columns side by side give a cell of width 0,
                // which still uses up a character.
                if (pixel(x, y) != separator) continue;
                // One separator per column closes one cell; more in the same column add nothing.
                cells.push_back({characters[cells.size()], cellStart, x - cellStart});
                cellStart = x + 1;
                break;
            }
        }
    }
    // A character listed twice keeps its last cell.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.character < b.character; });
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        // Equal characters are neighbours after the sort, so a cell is skipped when the next has
        // the same character. An empty cell is skipped too; if it is the last of its character,
        // that character has no glyph, even if an earlier cell was wider.
        if ((i + 1 < cells.size() && cells[i + 1].character == cell.character) || cell.width <= 0) continue;
        // Page 0, top row 0 and the full page height for each glyph, with the cell width as
        // advance and the top at the line's top.
        const int64_t v[9] = {cell.character, 0, cell.start, 0, cell.width, height, 0, -m.ascent, cell.width};
        Glyph glyph;
        // A cell or page height above 255 does not fit a glyph and fails the whole font.
        if (!makeGlyph(static_cast<int>(out.glyphs.size()), v, glyph)) return false;
        m.maxGlyphWidth = std::max(m.maxGlyphWidth, cell.width);
        out.glyphs.push_back(glyph);
    }
    return finish(out);
}

}  // namespace Tolm
