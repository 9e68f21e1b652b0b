// The bitmap-font description readers and the page container over arbitrary bytes. The first
// byte picks the reader (v3, old text, character list over a page made from the next bytes, or
// the container); the readers must refuse or give glyphs sorted by character on existing pages.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "draw2d/CFileArray.h"
#include "draw2d/FontDescription.h"
#include "engine/core/Log.h"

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
    return 0;
}
