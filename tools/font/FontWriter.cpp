/*
 * Turns rasterised glyphs into font pages encoded as PNG, along with the text or character list
 * that describes them. The four layouts differ in what a glyph's cell is: its tight bitmap, its
 * advance by the line height, a slot in one long strip, or a square of a fixed grid. Each places
 * its cells, draws the coverage on a Canvas and encodes that; an empty PNG means failure and
 * becomes a false return. Builders append to the caller's page list without clearing it, so it
 * should start empty. Joining finished pages into one block is a separate last step.
 */
#include "FontWriter.h"

#include <algorithm>
#include <cstdio>

#include "render/image/PngFile.h"

namespace TolmFont {

namespace {

// Transparent white: empty pixels share the colour of glyph pixels and differ only in alpha, so
// filtered sampling at an edge brings in no dark fringe.
constexpr uint32_t kClear = 0x00FFFFFFu;
// Alpha 0, so invisible when drawn, and never a glyph pixel (those are white).
constexpr uint32_t kSeparator = 0x00FF00FFu;
// Empty pixels kept between neighbouring cells, so that sampling one does not pick up the next.
constexpr int kGap = 1;
constexpr int kMaxPageSide = 4096;

// Row-major pixels as 0xAARRGGBB, all transparent at the start.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), kClear) {}
    void set(int x, int y, uint32_t argb) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y * width + x)] = argb;
    }
    // The glyph's coverage as white with alpha, its bitmap's top-left at (x, y), clipped to the
    // rectangle [clipX0, clipX1) x [clipY0, clipY1).
    void blit(const GlyphBitmap& glyph, int x, int y, int clipX0, int clipY0, int clipX1, int clipY1) {
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                const int px = x + column;
                const int py = y + row;
                // The clip is in page coordinates and keeps an overhanging glyph out of its
                // neighbour's cell. Pixels inside are replaced, not blended, so zero coverage also
                // overwrites what was there.
                if (px < clipX0 || py < clipY0 || px >= clipX1 || py >= clipY1) continue;
                const uint32_t alpha = glyph.coverage[static_cast<size_t>(row * glyph.width + column)];
                set(px, py, alpha << 24 | 0xFFFFFFu);
            }
        }
    }
    std::vector<uint8_t> png() const {
        Tolm_render::Image image;
        image.format = Tolm_render::Format::A8R8G8B8;
        image.width = width;
        image.height = height;
        image.mipLevels = 1;
        if (!Tolm_render::layoutImage(image)) return {};
        // Stored lowest byte first, giving blue, green, red, alpha: 0x80FFFFFF becomes FF FF FF
        // 80.
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint32_t p = pixels[i];
            image.bytes[i * 4 + 0] = static_cast<uint8_t>(p);
            image.bytes[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
            image.bytes[i * 4 + 2] = static_cast<uint8_t>(p >> 16);
            image.bytes[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
        }
        return Tolm_render::writePng(image);
    }
};

int nextPowerOfTwo(int value) {
    int p = 1;
    while (p < value) p *= 2;
    return p;
}

// Both bounds are inclusive. Callers chain the calls with ||, so only the first value out of range
// is reported.
bool fits(const GlyphBitmap& g, const char* field, int value, int low, int high) {
    if (value >= low && value <= high) return true;
    std::fprintf(stderr, "tolm-font: glyph U+%04X: %s %d does not fit %d..%d\n", g.character, field, value, low, high);
    return false;
}

// The caller fills in the size and shelfPack the position. The order is never changed, so a
// rectangle is matched to its glyph by index.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Rows of rectangles left to right on the narrowest power-of-two page wide enough that the
// page is not taller than twice its width. Returns the page size, or 0 x 0 when nothing fits.
std::pair<int, int> shelfPack(std::vector<Rect>& rects) {
    // Every attempt places all rectangles afresh, overwriting positions from a narrower one. Four
    // of 10x10 on side 16 stack one per row to height 43, rounded to 64, which is over 32; side 32
    // holds two per row, height 21 becomes 32, and the page is 32x32.
    for (int side = 16; side <= kMaxPageSide; side *= 2) {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        bool fitted = true;
        for (Rect& r : rects) {
            if (r.width + kGap > side) {
                fitted = false;
                break;
            }
            if (x + r.width + kGap > side) {
                x = 0;
                y += rowHeight + kGap;
                rowHeight = 0;
            }
            r.x = x;
            r.y = y;
            x += r.width + kGap;
            rowHeight = std::max(rowHeight, r.height);
        }
        // The minimum of 1 gives an empty list a 16x1 page, so a width of 0 can only mean failure.
        const int height = nextPowerOfTwo(std::max(y + rowHeight, 1));
        if (fitted && height <= side * 2) return {side, height};
    }
    return {0, 0};
}

}  // namespace

bool buildV3(const FaceGlyphs& face, FontFiles& out) {
    std::vector<GlyphBitmap> glyphs = face.glyphs;
    // Entries are written by ascending character; glyphs with equal characters keep their given
    // order.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const GlyphBitmap& a, const GlyphBitmap& b) { return a.character < b.character; });
    int widest = 0;
    std::vector<Rect> rects;
    // Checks and packing come before anything is written to out, so a glyph that is refused leaves
    // it untouched. The top is measured upwards from the baseline and written negated: 9 becomes
    // -9.
    for (const GlyphBitmap& g : glyphs) {
        if (!fits(g, "width", g.width, 0, 255) || !fits(g, "height", g.height, 0, 255) ||
            !fits(g, "x offset", g.left, -128, 127) || !fits(g, "y offset", -g.top, -32768, 32767) ||
            !fits(g, "advance", g.advance, 0, 255) || !fits(g, "character", static_cast<int>(g.character), 0, 0xFFFF))
            return false;
        rects.push_back({0, 0, g.width, g.height});
        widest = std::max(widest, g.width);
    }
    const auto [pageWidth, pageHeight] = shelfPack(rects);
    if (pageWidth == 0) {
        std::fprintf(stderr, "tolm-font: the glyphs do not fit a %d-pixel page\n", kMaxPageSide);
        return false;
    }
    Canvas page(pageWidth, pageHeight);
    char line[160];
    // With two glyphs, ascent 12, descent 3 and widest bitmap 9 this gives "v3 2 1 12 3 0 9 0 15".
    std::snprintf(line, sizeof line, "v3 %zu 1 %d %d 0 %d 0 %d\n", glyphs.size(), face.ascent, face.descent, widest,
                  face.ascent + face.descent);
    out.description = line;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const GlyphBitmap& g = glyphs[i];
        const Rect& r = rects[i];
        page.blit(g, r.x, r.y, r.x, r.y, r.x + r.width, r.y + r.height);
        std::snprintf(line, sizeof line, "%u 0 %d %d %d %d %d %d %d\n", g.character, r.x, r.y, g.width, g.height,
                      g.left, -g.top, g.advance);
        out.description += line;
    }
    out.pages.push_back(page.png());
    return !out.pages.back().empty();
}

// The page count is a divisor and must be at least 1. Pages are finished one by one, so a failure
// on a later page leaves the earlier ones in out.
bool buildOld(const FaceGlyphs& face, int pageCount, FontFiles& out) {
    const int lineHeight = face.ascent + face.descent;
    if (lineHeight > 255 || lineHeight < 1) {
        std::fprintf(stderr, "tolm-font: line height %d does not fit 1..255\n", lineHeight);
        return false;
    }
    const size_t count = face.glyphs.size();
    // Rounded up: 10 glyphs on 4 pages are split 3, 3, 3, 1.
    const size_t perPage = (count + static_cast<size_t>(pageCount) - 1) / static_cast<size_t>(pageCount);
    char line[160];
    if (pageCount > 1)
        std::snprintf(line, sizeof line, "%d %zu %d\n", lineHeight, count, pageCount);
    else
        std::snprintf(line, sizeof line, "%d %zu\n", lineHeight, count);
    out.description = line;
    for (int p = 0; p < pageCount; ++p) {
        // Clamping covers pages past the last glyph: 5 glyphs on 4 pages go 2, 2, 1, 0, and the
        // last page is still written, blank.
        const size_t first = std::min(count, static_cast<size_t>(p) * perPage);
        const size_t last = std::min(count, first + perPage);
        std::vector<Rect> rects;
        for (size_t i = first; i < last; ++i) {
            const GlyphBitmap& g = face.glyphs[i];
            if (!fits(g, "advance", g.advance, 0, 255)) return false;
            rects.push_back({0, 0, g.advance, lineHeight});
        }
        const auto [pageWidth, pageHeight] = shelfPack(rects);
        if (pageWidth == 0) {
            std::fprintf(stderr, "tolm-font: the glyphs do not fit a %d-pixel page\n", kMaxPageSide);
            return false;
        }
        Canvas page(pageWidth, pageHeight);
        for (size_t i = first; i < last; ++i) {
            const GlyphBitmap& g = face.glyphs[i];
            const Rect& r = rects[i - first];
            // The cell is as wide as the advance, so ink beyond it is cut off. With ascent 12 and
            // top 9 the bitmap starts 3 rows down, putting all baselines of a row level.
            page.blit(g, r.x + g.left, r.y + face.ascent - g.top, r.x, r.y, r.x + r.width, r.y + r.height);
            if (pageCount > 1)
                std::snprintf(line, sizeof line, "%u %d %d %d %d\n", g.character, r.x, r.y, r.width, p);
            else
                std::snprintf(line, sizeof line, "%u %d %d %d\n", g.character, r.x, r.y, r.width);
            out.description += line;
        }
        out.pages.push_back(page.png());
        if (out.pages.back().empty()) return false;
    }
    return true;
}

bool buildList(const FaceGlyphs& face, FontFiles& out) {
    const int height = face.ascent + face.descent;
    // At least two rows are needed because the separators sit in row 1.
    if (height < 2 || height > 255) {
        std::fprintf(stderr, "tolm-font: line height %d does not fit 2..255\n", height);
        return false;
    }
    int width = 0;
    for (const GlyphBitmap& g : face.glyphs) {
        if (!fits(g, "advance", g.advance, 0, 255) || !fits(g, "character", static_cast<int>(g.character), 1, 0xFFFF))
            return false;
        // The extra column holds the separator that ends the cell.
        width += g.advance + 1;
    }
    if (width > kMaxPageSide) {
        std::fprintf(stderr, "tolm-font: the character list is %d pixels wide, more than %d\n", width, kMaxPageSide);
        return false;
    }
    Canvas page(std::max(width, 1), height);
    // Byte order mark of little-endian UTF-16; each character follows low byte first, so U+0041 is
    // 41 00. The 0xFFFF limit above keeps each to one unit.
    out.description = std::string("\xFF\xFE", 2);
    int x = 0;
    for (const GlyphBitmap& g : face.glyphs) {
        page.blit(g, x + g.left, face.ascent - g.top, x, 0, x + g.advance, height);
        x += g.advance;
        // Advances 5 and 7 put glyphs in columns 0 to 4 and 6 to 12, with separators at 5 and 13,
        // for a width of 14. The clip above keeps ink out of these columns.
        page.set(x, 1, kSeparator);
        ++x;
        out.description += static_cast<char>(g.character & 0xFF);
        out.description += static_cast<char>(g.character >> 8);
    }
    // Set after the glyphs, since the first one may have drawn on this corner.
    page.set(0, 0, kSeparator);
    out.pages.push_back(page.png());
    return !out.pages.back().empty();
}

bool buildDevFont(const FaceGlyphs& face, std::vector<uint8_t>& png) {
    constexpr int kColumns = 8;
    constexpr int kRows = 12;
    constexpr int kCellWidth = 16;
    constexpr int kCellHeight = 24;
    Canvas atlas(kColumns * kCellWidth, kRows * kCellHeight);
    // Centres the line in the cell: ascent 14 and descent 4 leave 6 spare rows, so the baseline is
    // at 3 + 14 = 17.
    const int baseline = (kCellHeight - (face.ascent + face.descent)) / 2 + face.ascent;
    for (const GlyphBitmap& g : face.glyphs) {
        // The grid holds characters 32 to 127; others are skipped without an error. Character 65
        // is cell 33, column 1 of row 4, at (16, 96).
        if (g.character < 32 || g.character >= 32 + kColumns * kRows) continue;
        const int cell = static_cast<int>(g.character) - 32;
        const int x0 = (cell % kColumns) * kCellWidth;
        const int y0 = (cell / kColumns) * kCellHeight;
        const int penX = x0 + (kCellWidth - g.advance) / 2;
        atlas.blit(g, penX + g.left, y0 + baseline - g.top, x0, y0, x0 + kCellWidth, y0 + kCellHeight);
    }
    png = atlas.png();
    return !png.empty();
}

std::vector<uint8_t> packPages(const std::vector<std::vector<uint8_t>>& pages) {
    // One count byte and ten 4-byte sizes, low byte first; unused sizes stay 0. The pages follow
    // without padding, so the second starts at 41 plus the first one's size.
    std::vector<uint8_t> out(41, 0);
    out[0] = static_cast<uint8_t>(pages.size());
    for (size_t i = 0; i < pages.size() && i < 10; ++i) {
        const uint32_t size = static_cast<uint32_t>(pages[i].size());
        for (int b = 0; b < 4; ++b) out[1 + i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(size >> (8 * b));
    }
    for (const auto& page : pages) out.insert(out.end(), page.begin(), page.end());
    return out;
}

}  // namespace TolmFont
