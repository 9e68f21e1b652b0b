#include "Glyphs.h"

#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

namespace TolmFont {

namespace {

int roundPixels(long value26_6) { return static_cast<int>((value26_6 + 32) >> 6); }

// The rendered glyph as one coverage byte a pixel. Outlines render to 8-bit grey, but bitmap
// faces (BDF, PCF, embedded strikes) hand over packed 1-bit rows and colour faces BGRA, so
// every bitmap goes through FreeType's conversion to one byte a pixel first.
bool coverageOf(FT_Library library, const FT_Bitmap& bitmap, std::vector<uint8_t>& coverage) {
    FT_Bitmap grey;
    FT_Bitmap_Init(&grey);
    const bool converted = FT_Bitmap_Convert(library, &bitmap, &grey, 1) == 0;
    if (converted) {
        const unsigned levels = grey.num_grays > 1 ? grey.num_grays - 1u : 1u;
        const int pitch = grey.pitch < 0 ? -grey.pitch : grey.pitch;
        coverage.resize(static_cast<size_t>(grey.width) * grey.rows);
        for (unsigned y = 0; y < grey.rows; ++y)
            for (unsigned x = 0; x < grey.width; ++x)
                coverage[static_cast<size_t>(y) * grey.width + x] =
                    static_cast<uint8_t>(grey.buffer[static_cast<size_t>(y) * static_cast<size_t>(pitch) + x] * 255u / levels);
    }
    FT_Bitmap_Done(library, &grey);
    return converted;
}

}  // namespace

bool renderGlyphs(const std::string& ttf, int pixels, const std::vector<uint32_t>& characters, FaceGlyphs& out) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "tolm-font: FreeType does not start\n");
        return false;
    }
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, ttf.c_str(), 0, &face) == 0;
    if (!ok) std::fprintf(stderr, "tolm-font: cannot open font %s\n", ttf.c_str());
    if (ok && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        std::fprintf(stderr, "tolm-font: %s has no size of %d pixels\n", ttf.c_str(), pixels);
        ok = false;
    }
    if (ok) {
        out.ascent = roundPixels(face->size->metrics.ascender);
        out.descent = roundPixels(-face->size->metrics.descender);
        for (const uint32_t c : characters) {
            const FT_UInt index = FT_Get_Char_Index(face, c);
            if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
                std::fprintf(stderr, "tolm-font: warning: %s has no glyph for U+%04X, skipped\n", ttf.c_str(), c);
                continue;
            }
            const FT_GlyphSlot slot = face->glyph;
            GlyphBitmap glyph;
            glyph.character = c;
            glyph.width = static_cast<int>(slot->bitmap.width);
            glyph.height = static_cast<int>(slot->bitmap.rows);
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.advance = roundPixels(slot->advance.x);
            if (!coverageOf(library, slot->bitmap, glyph.coverage)) {
                std::fprintf(stderr, "tolm-font: warning: the glyph of U+%04X in %s cannot be read, skipped\n", c,
                             ttf.c_str());
                continue;
            }
            out.glyphs.push_back(std::move(glyph));
        }
        // A description without glyphs has too few lines for the game to tell its format, so
        // it would be read as a character list.
        if (out.glyphs.empty()) {
            std::fprintf(stderr, "tolm-font: %s has none of the characters asked for\n", ttf.c_str());
            ok = false;
        }
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

}  // namespace TolmFont
