#pragma once
// The readers of the three bitmap-font descriptions, apart from the page images:
// - v3: "v3 " then count, an ignored number, ascent, descent, left offset, widest glyph,
//   letter spacing and line height; then nine numbers per glyph (character, page, x, y, width,
//   height, x offset, y offset, advance);
// - old text: height and count, an optional page count on the same first line, then four
//   numbers per glyph (character, x, y, width) or five with a page;
// - character list: UTF-16 after a 2-byte byte-order mark, the characters in the order their cells
//   appear in the page, cells closed by separator pixels.
// Values that do not fit a glyph field, or a v3 metric its 16 bits, fail the read, naming them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Tolm {

struct Glyph {
    uint16_t character = 0;
    int16_t x = 0;
    int16_t y = 0;
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t page = 0;
    int8_t xOffset = 0;
    // Wider than the other offsets: the old format's -ascent reaches -129 from a height of 172.
    int16_t yOffset = 0;
    uint8_t advance = 0;
};

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int leftOffset = 0;
    int maxGlyphWidth = 0;
    int letterSpacing = 0;
    int lineHeight = 0;
};

struct FontDescription {
    FontMetrics metrics;
    std::vector<Glyph> glyphs;  // ascending by character
    int pageCount = 1;          // pages the old format announces (1 without a count)
};

// The page counts an old-format description may announce.
constexpr int kMaxFontPages = 10;

// Which reader a description's first bytes call for.
enum class FontFormat { V3, OldText, CharacterList };
FontFormat detectFontFormat(const uint8_t* data, size_t size);

// v3: glyphs on a page at or past pageCount are dropped with a log line; the rest are sorted
// by character (stable, so sorted files keep their order).
bool readV3Description(const uint8_t* data, size_t size, int pageCount, FontDescription& out);
bool readOldTextDescription(const uint8_t* data, size_t size, FontDescription& out);
// pixel(x, y) gives the page's ARGB; pageWidth x pageHeight its picture size (0 with no
// usable page: no cells, no glyphs).
bool readCharacterListDescription(const uint8_t* data, size_t size, int pageWidth, int pageHeight,
                                  const std::function<uint32_t(int, int)>& pixel, FontDescription& out);

}  // namespace Tolm
