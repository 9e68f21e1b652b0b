// The bitmap-font description readers and the page container over arbitrary bytes. The first
// byte picks the reader (v3, old text, character list over a page made from the next bytes, or
// the container); the readers must refuse or give glyphs sorted by character on existing pages.
// A description is then loaded as the game loads a font, from files, and what loads lays text
// out: every character it has, and the description's own bytes as 8-bit text.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "draw2d/BitmapFont.h"
#include "draw2d/CFileArray.h"
#include "draw2d/FontDescription.h"
#include "engine/core/Log.h"
#include "nullrender/NullRender.h"

namespace {

void checkGlyphs(const Tolm::FontDescription& font, int pageCount) {
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
        if (font.glyphs[i].page >= pageCount) __builtin_trap();
        if (i > 0 && font.glyphs[i - 1].character > font.glyphs[i].character) __builtin_trap();
    }
}

void fuzzContainer(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/tolm-fuzz-pack-" + std::to_string(getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    Tolm::CFileArray pack(path.c_str());
    uint8_t buffer[256];
    for (int i = -1; i <= pack.count(); ++i) {
        if (!pack.select(i)) continue;
        int64_t total = 0;
        for (int64_t got; (got = pack.read(buffer, sizeof buffer)) > 0;) total += got;
        if (total != pack.size()) __builtin_trap();
        pack.seek(pack.size() + 5);
        if (pack.tell() != pack.size()) __builtin_trap();
    }
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

void checkExtent(const float extent[2]) {
    if (!std::isfinite(extent[0]) || !std::isfinite(extent[1])) __builtin_trap();
}

void layOutLoadedFont(const uint8_t* data, size_t size) {
    static const std::string base = "/tmp/tolm-fuzz-font-" + std::to_string(getpid());
    // The pages: a container of ten four-byte pictures, which also stands as one picture. The
    // renderer keeps the bytes without decoding them.
    std::vector<uint8_t> pages(41 + 40, 0);
    pages[0] = 10;
    for (int i = 0; i < 10; ++i) pages[static_cast<size_t>(1 + i * 4)] = 4;
    if (!writeFile(base + ".data", data, size) || !writeFile(base + ".png", pages.data(), pages.size())) return;

    Tolm_render::NullRender render;
    Tolm::BitmapFont font;
    if (!font.load((base + ".png").c_str(), (base + ".data").c_str())) return;

    std::u16string everything;
    for (uint32_t c = 1; c <= 0xFFFF; ++c) {
        if (!font.find(static_cast<uint16_t>(c))) continue;
        everything += static_cast<char16_t>(c);
        if (everything.size() == static_cast<size_t>(font.glyphCount()) / 2) everything += u'\n';
    }
    float measured[2] = {};
    font.drawTextW(measured, everything.c_str(), -1.0f, -0.5f, 0.0f, 0.05f, 1.5f, 1, 1, 1, 1,
                   Tolm::BitmapFont::kMeasureOnly);
    checkExtent(measured);
    float drawn[2] = {};
    font.drawTextW(drawn, everything.c_str(), -1.0f, -0.5f, 0.0f, 0.05f, 1.5f, 1, 1, 1, 1, 0);
    if (drawn[0] != measured[0] || drawn[1] != measured[1]) __builtin_trap();

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    font.drawText(measured, bytes.c_str(), 0.0f, 0.0f, 0.0f, 0.05f, 1.0f, 1, 1, 1, 1, Tolm::BitmapFont::kMeasureOnly);
    checkExtent(measured);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refused inputs log a line each; the fuzzer's own output is what matters here.
    Tolm::engineLog->levelOff[2] = Tolm::engineLog->levelOff[3] = true;
    if (size < 1) return 0;
    const int reader = data[0] % 4;
    ++data;
    --size;
    Tolm::FontDescription font;
    switch (reader) {
    case 0: {
        const int pages = size > 0 ? 1 + data[0] % 3 : 1;
        if (Tolm::readV3Description(data, size, pages, font)) checkGlyphs(font, pages);
        break;
    }
    case 1:
        if (Tolm::readOldTextDescription(data, size, font)) {
            if (font.pageCount < 1 || font.pageCount > Tolm::kMaxFontPages) __builtin_trap();
            checkGlyphs(font, font.pageCount);
        }
        break;
    case 2: {
        // The page: width and height from the first two bytes, pixels from the bytes after them
        // (0 past the end), so separator columns come from the input too.
        if (size < 2) return 0;
        const int width = data[0];
        const int height = data[1] % 64;
        const std::vector<uint8_t> pixels(data + 2, data + size);
        const auto pixel = [&](int x, int y) -> uint32_t {
            const size_t index = static_cast<size_t>(y * width + x);
            return index < pixels.size() ? pixels[index] % 2 : 0;
        };
        if (Tolm::readCharacterListDescription(data, size, width, height, pixel, font)) checkGlyphs(font, 1);
        break;
    }
    default:
        fuzzContainer(data, size);
        break;
    }
    (void)Tolm::detectFontFormat(data, size);
    if (reader != 3) layOutLoadedFont(data, size);
    return 0;
}
