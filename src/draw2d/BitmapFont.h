#pragma once
// A bitmap font: page images holding the glyphs and a description of where each character's
// glyph lies (FontDescription.h). Text is laid out left to right with each glyph's advance, the
// font's letter spacing and newlines as line breaks; each glyph is drawn as an image quad. There
// is no kerning.
#include <cstdint>
#include <vector>

#include "draw2d/FontDescription.h"
#include "draw2d/Image.h"

namespace Tolm {

class BitmapFont {
public:
    // Flags value that measures without drawing.
    static constexpr int kMeasureOnly = 7;

    BitmapFont() = default;
    ~BitmapFont() { clear(); }
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // False, font empty, when the description does not open or read. A missing page image
    // fails the old format (which with several pages reads them from texturePath as a
    // container); the v3 and character-list formats load without it, logged: the missing page
    // draws nothing, and a character list without its page has no glyphs. A UTF-8 mark before
    // a v3 or old description is skipped.
    bool load(const char* texturePath, const char* descriptionPath);
    // Empties the font and gives back its pages and tables; it then draws nothing.
    void clear();

    // x, y, size in view coordinates; extent (may be null) receives the width of the widest
    // line and size times the number of lines. Text ends at its first 0. Of a glyph whose
    // rectangle reaches past its page only the part on the page is drawn.
    void drawTextW(float extent[2], const char16_t* text, float x, float y, float z, float size, float widthScale,
                   float r, float g, float b, float alpha, int flags);
    // Each byte is a character 0..255.
    void drawText(float extent[2], const char* text, float x, float y, float z, float size, float widthScale,
                  float r, float g, float b, float alpha, int flags);

    const FontMetrics& metrics() const { return metrics_; }
    int glyphCount() const { return static_cast<int>(glyphs_.size()); }
    // The glyph of c, or null.
    const Glyph* find(uint16_t c) const;
    ImageArray& pages() { return pages_; }

private:
    bool loadPages(const char* texturePath, int count);
    // One page; a page that does not load stays empty (logged).
    void loadPageOrLeaveEmpty(const char* texturePath);
    void buildCharMap();
    template <class Unit>
    void layout(float extent[2], const Unit* text, float x, float y, float z, float size, float widthScale, float r,
                float g, float b, float alpha, int flags);

    FontMetrics metrics_;
    ImageArray pages_;
    std::vector<uint16_t> charMap_;
    std::vector<Glyph> glyphs_;
};

}  // namespace Tolm
