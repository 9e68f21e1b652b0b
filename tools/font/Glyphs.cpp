#include "Glyphs.h"

#include <cstdio>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace TolmFont {

namespace {

int roundPixels(long value26_6) { return static_cast<int>((value26_6 + 32) >> 6); }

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
            glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
            for (int y = 0; y < glyph.height; ++y)
                for (int x = 0; x < glyph.width; ++x)
                    glyph.coverage[static_cast<size_t>(y * glyph.width + x)] =
                        slot->bitmap.buffer[y * slot->bitmap.pitch + x];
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
