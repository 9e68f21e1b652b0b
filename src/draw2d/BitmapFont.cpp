/*
 * Loads a font from a description and its page images, and lays out text with it. load detects the
 * description's format, reads it and the pages in the order that format needs, then builds a table
 * from every 16-bit character to a glyph index. Both draw calls go through layout, which asks find
 * for each glyph, draws its quad and moves the pen. The table relies on the glyphs being sorted by
 * character, which the description readers see to.
 */
#include "draw2d/BitmapFont.h"

#include <algorithm>
#include <memory>

#include "draw2d/CFileArray.h"
#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"

namespace Tolm {

namespace {

constexpr int kFontPageFlags = 8;
constexpr size_t kSniffBytes = 128;

// The whole description, or nothing when it does not open.
bool readDescription(const char* path, std::vector<uint8_t>& bytes) {
    std::unique_ptr<IFile> file(path ? FileSystem::instance().open(path, kFileRead) : nullptr);
    if (!file) return false;
    const int64_t size = std::max<int64_t>(file->size(), 0);
    bytes.resize(static_cast<size_t>(size));
    // read takes a 32-bit count, so a larger file is cut at INT32_MAX; the resize after it drops
    // bytes that were not delivered, and a negative result leaves the description empty.
    const int64_t got = size > 0 ? file->read(bytes.data(), static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX))) : 0;
    bytes.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
    return true;
}

// Where the description starts: after the mark an editor saving UTF-8 puts before a text
// (v3 or old) description. A character list keeps its first bytes, its own mark.
size_t descriptionStart(const std::vector<uint8_t>& bytes) {
    static constexpr uint8_t kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};
    const size_t mark = sizeof kUtf8Mark;
    if (bytes.size() < mark || !std::equal(kUtf8Mark, kUtf8Mark + mark, bytes.begin())) return 0;
    const size_t rest = bytes.size() - mark;
    // The format is judged on the bytes behind the mark. A character list returns 0 because its
    // reader skips the first two bytes itself and would otherwise lose a character.
    return detectFontFormat(bytes.data() + mark, std::min(rest, kSniffBytes)) == FontFormat::CharacterList ? 0 : mark;
}

}  // namespace

void BitmapFont::clear() {
    pages_.assign(nullptr, 0);
    // Given back, not only emptied: the game keeps the fonts it replaces, cleared.
    std::vector<uint16_t>().swap(charMap_);
    std::vector<Glyph>().swap(glyphs_);
    metrics_ = FontMetrics{};
}

// One page is an image file of its own; several are sub-files of one container at the same path.
// The first page that fails ends the load, and the caller then clears the pages already read.
bool BitmapFont::loadPages(const char* texturePath, int count) {
    pages_.assign(nullptr, count);
    if (count == 1) {
        if (pages_[0].load(texturePath, kFontPageFlags)) return true;
        logError(engineLog, "BitmapFont - page image %s missing or unreadable\n", texturePath ? texturePath : "");
        return false;
    }
    CFileArray container(texturePath);
    if (container.mode() == 0) {
        logError(engineLog, "BitmapFont - page container %s missing or unreadable\n", texturePath ? texturePath : "");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // select makes the container read as if sub-file i were the whole file, so it must succeed
        // before the image loads from it.
        if (!container.select(i) || !pages_[i].loadFromFile(&container, kFontPageFlags)) {
            logError(engineLog, "BitmapFont - page %d of %s missing or unreadable\n", i, texturePath);
            return false;
        }
    }
    return true;
}

void BitmapFont::loadPageOrLeaveEmpty(const char* texturePath) {
    pages_.assign(nullptr, 1);
    if (!pages_[0].load(texturePath, kFontPageFlags))
        logWarning(engineLog, "BitmapFont - page image %s missing or unreadable, its glyphs draw nothing\n",
                   texturePath ? texturePath : "");
}

bool BitmapFont::load(const char* texturePath, const char* descriptionPath) {
    // Cleared before anything is read, so a failed load leaves an empty font and not the previous
    // one.
    clear();
    std::vector<uint8_t> bytes;
    if (!readDescription(descriptionPath, bytes)) return false;
    const size_t start = descriptionStart(bytes);
    const uint8_t* const data = bytes.data() + start;
    const size_t size = bytes.size() - start;
    const FontFormat format = detectFontFormat(data, std::min(size, kSniffBytes));
    FontDescription description;
    bool ok = false;
    switch (format) {
    case FontFormat::V3:
        loadPageOrLeaveEmpty(texturePath);
        // The page count is fixed at 1 here, so glyphs that name another page are dropped by the
        // reader.
        ok = readV3Description(data, size, 1, description);
        break;
    case FontFormat::OldText:
        // The description is read first because it tells how many pages to load.
        ok = readOldTextDescription(data, size, description) &&
             loadPages(texturePath, description.pageCount);
        break;
    case FontFormat::CharacterList: {
        // Without a page no cells are found: the font loads without glyphs.
        loadPageOrLeaveEmpty(texturePath);
        Image& page = pages_[0];
        // The page must be loaded by now: the reader finds the glyph cells by looking at its
        // pixels.
        ok = readCharacterListDescription(data, size, page.width(), page.height(),
                                          [&page](int x, int y) { return page.getPixel(x, y); }, description);
        break;
    }
    }
    if (!ok) {
        logError(engineLog, "BitmapFont - %s not loaded\n", descriptionPath);
        clear();
        return false;
    }
    // Taken over only after success; glyphs_ must be set before buildCharMap, which works from it.
    metrics_ = description.metrics;
    glyphs_ = std::move(description.glyphs);
    buildCharMap();
    return true;
}

// Maps each character to the first glyph whose character is not below it, or to the glyph count
// past the last one. With glyphs for 65 and 67, entries 0..65 give 0, 66 and 67 give 1, and the
// rest give 2. Of two glyphs for one character the first wins, since next has already moved past
// it.
void BitmapFont::buildCharMap() {
    // The count fits 16 bits because the readers refuse more than 65535 glyphs.
    charMap_.assign(0x10000, static_cast<uint16_t>(glyphs_.size()));
    uint32_t next = 0;
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        for (uint32_t c = next; c <= glyphs_[i].character; ++c) charMap_[c] = static_cast<uint16_t>(i);
        next = std::max<uint32_t>(next, glyphs_[i].character + 1u);
    }
}

const Glyph* BitmapFont::find(uint16_t c) const {
    if (charMap_.empty()) return nullptr;
    // The entry may belong to the next higher character or lie past the end, so both the index and
    // the character are checked.
    const uint16_t j = charMap_[c];
    return j < glyphs_.size() && glyphs_[j].character == c ? &glyphs_[j] : nullptr;
}

template <class Unit>
void BitmapFont::layout(float extent[2], const Unit* text, float x, float y, float z, float size, float widthScale,
                        float r, float g, float b, float alpha, int flags) {
    // size is the height of ascent plus descent together: 24 + 8 units at size 16 give a scale of
    // 0.5. A font without metrics gets scale 0 and no division by zero.
    const int units = metrics_.ascent + metrics_.descent;
    const float scaleY = units != 0 ? size / static_cast<float>(units) : 0.0f;
    const float scaleX = scaleY * widthScale;
    const float firstBaseline = y + static_cast<float>(metrics_.ascent) * scaleY;
    float baseline = firstBaseline;
    const float lineStart = x + static_cast<float>(metrics_.leftOffset) * scaleX;
    float pen = lineStart;
    float widest = 0.0f;
    for (const Unit* p = text; p && *p != 0; ++p) {
        const uint16_t c = static_cast<uint16_t>(*p);
        if (c == '\n') {
            widest = std::max(widest, pen - lineStart);
            pen = lineStart;
            // Lines are spaced by size itself; the font's own line height plays no part.
            baseline += size;
        }
        const Glyph* glyph = find(c);
        // A character without a glyph takes no room.
        if (!glyph) continue;
        if (flags != kMeasureOnly && glyph->page < pages_.size()) {
            Image& page = pages_[glyph->page];
            const float pw = static_cast<float>(page.width());
            const float ph = static_cast<float>(page.height());
            // A rectangle reaching past its page would stretch the page's edge texels over the
            // part beyond it: only the part on the page is drawn, where the whole would be.
            const float left = std::max(static_cast<float>(glyph->x), 0.0f);
            const float top = std::max(static_cast<float>(glyph->y), 0.0f);
            const float right = std::min(static_cast<float>(glyph->x + glyph->width), pw);
            const float bottom = std::min(static_cast<float>(glyph->y + glyph->height), ph);
            // A rectangle wholly off its page ends up with right < left or bottom < top and is not
            // drawn, nor is one on an empty page, which would divide by zero below.
            if (pw > 0.0f && ph > 0.0f && right >= left && bottom >= top) {
                const float u0 = left / pw;
                const float v0 = top / ph;
                const float u1 = right / pw;
                const float v1 = bottom / ph;
                const float uvs[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
                // The quad moves by the part cut off at the left and top. A glyph at x = -2 with
                // width 10 keeps columns 0..8, so it starts 2 units further right and is 8 wide.
                page.draw(pen + (static_cast<float>(glyph->xOffset) + left - static_cast<float>(glyph->x)) * scaleX,
                          baseline + (static_cast<float>(glyph->yOffset) + top - static_cast<float>(glyph->y)) * scaleY,
                          z, (right - left) * scaleX, (bottom - top) * scaleY, r, g, b, alpha, 0.0f, uvs, flags);
            }
        }
        // Runs when measuring or when the quad was skipped too, so measured and drawn widths
        // agree.
        pen += static_cast<float>(glyph->advance + metrics_.letterSpacing) * scaleX;
    }
    if (extent) {
        // The last line has no newline to record its width, so it is compared here.
        extent[0] = std::max(widest, pen - lineStart);
        // Three lines at size 20 move the baseline by 40, giving a height of 60; empty text still
        // counts as one line.
        extent[1] = size + (baseline - firstBaseline);
    }
}

void BitmapFont::drawTextW(float extent[2], const char16_t* text, float x, float y, float z, float size,
                           float widthScale, float r, float g, float b, float alpha, int flags) {
    layout(extent, text, x, y, z, size, widthScale, r, g, b, alpha, flags);
}

void BitmapFont::drawText(float extent[2], const char* text, float x, float y, float z, float size, float widthScale,
                          float r, float g, float b, float alpha, int flags) {
    // Read as unsigned so that bytes from 128 up stay 128..255 and are not sign-extended to 0xFF80
    // and above.
    layout(extent, reinterpret_cast<const unsigned char*>(text), x, y, z, size, widthScale, r, g, b, alpha, flags);
}

}  // namespace Tolm
