#pragma once
// Glyph pictures from a TrueType face through FreeType at a fixed pixel size, hinting off, so
// that every run gives the same coverage bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace TolmFont {

struct GlyphBitmap {
    uint32_t character = 0;
    int width = 0;
    int height = 0;
    int left = 0;     // bitmap's left edge from the pen
    int top = 0;      // bitmap's top edge above the baseline
    int advance = 0;  // rounded to whole pixels
    std::vector<uint8_t> coverage;  // width x height, top row first
};

struct FaceGlyphs {
    int ascent = 0;
    int descent = 0;
    std::vector<GlyphBitmap> glyphs;  // in the order asked for, missing characters left out
};

// False with a one-line message on stderr when the face cannot be opened or sized, or has none
// of the characters. Characters the face lacks are skipped with a warning.
bool renderGlyphs(const std::string& ttf, int pixels, const std::vector<uint32_t>& characters, FaceGlyphs& out);

}  // namespace TolmFont
