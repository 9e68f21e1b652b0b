/*
 * Does the CPU-side pixel work that textures share: single-pixel lookup through a small
 * process-wide cache, and conversion of YUV planes for upload. The lookup has the subclass read
 * the whole texture once, then answers from that copy until the entry is replaced, so later writes
 * to the texture do not show in it. Destroying a texture detaches its entry. The upload takes size
 * and format from the subclass, converts into a shared buffer and hands that to writePixels.
 */
#include "render/IRenderTexture.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "render/TextureFormat.h"

namespace Tolm_render {

namespace {

// Size and format are remembered from the moment of filling, so they always describe the stored
// pixels. A null texture marks an entry that no lookup can match.
struct PixelCacheEntry {
    uint32_t stamp = 0;
    IRenderTexture* texture = nullptr;
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    int32_t format = 0;
    bool hasAlpha = false;
};

struct PixelCache {
    // getPixel runs on one thread at a time, but a texture may be destroyed on the device
    // thread meanwhile; the lock keeps that forgetting safe.
    std::mutex mutex;
    PixelCacheEntry entries[4];
    // Grows with each lookup and is copied into the entry used, so the smallest entry stamp marks
    // the least recently used one.
    uint32_t stamp = 0;
};

// Never destroyed, so a texture that dies during program exit still finds a valid mutex and
// entries.
PixelCache& pixelCache() {
    static auto* cache = new PixelCache;
    return *cache;
}

bool formatHasAlpha(int32_t format) { return format == 1 || format == 3 || format == 4 || format == 7 || format == 19; }

}  // namespace

// Without this, a new texture allocated at the same address would match the entry and get the old
// picture's pixels. Stamp and pixels stay, and the entry is reused when its turn comes.
IRenderTexture::~IRenderTexture() {
    PixelCache& cache = pixelCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (PixelCacheEntry& entry : cache.entries)
        if (entry.texture == this) entry.texture = nullptr;
}

// The lock is held while readPixels runs and is not recursive. An override of readPixels must
// therefore neither call getPixel nor release a texture, because the texture destructor takes the
// same lock.
uint32_t IRenderTexture::getPixel(int32_t x, int32_t y) {
    PixelCache& cache = pixelCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    PixelCacheEntry* entry = nullptr;
    for (PixelCacheEntry& candidate : cache.entries)
        if (candidate.texture == this) entry = &candidate;
    if (entry) {
        entry->stamp = ++cache.stamp;
    } else {
        entry = &cache.entries[0];
        // Unused entries have stamp 0 and are taken first, lowest index first. With stamps 5, 2,
        // 7, 3 the second entry is replaced.
        for (PixelCacheEntry& candidate : cache.entries)
            if (candidate.stamp < entry->stamp) entry = &candidate;
        entry->texture = this;
        entry->width = getImageWidth();
        entry->height = getImageHeight();
        entry->format = getFormat();
        entry->bytesPerPixel = engineBytesPerPixel(entry->format);
        entry->hasAlpha = formatHasAlpha(entry->format);
        // readPixels writes the texture's own size, which a subclass may make larger than
        // the image size: room for both.
        const size_t imagePixels = static_cast<size_t>(std::max(0, entry->width)) * static_cast<size_t>(std::max(0, entry->height));
        const size_t texturePixels = static_cast<size_t>(std::max(0, getWidth())) * static_cast<size_t>(std::max(0, getHeight()));
        // Negative sizes count as 0. A 100 x 50 image in a 128 x 64 texture at 4 bytes per pixel
        // gets 8192 * 4 = 32768 bytes.
        entry->pixels.assign(static_cast<size_t>(std::max(0, entry->bytesPerPixel)) * std::max(imagePixels, texturePixels), 0);
        // A failed read may have written part of the data, so it is zeroed again. The entry stays
        // cached, and the read is not retried until it has been replaced.
        if (!entry->pixels.empty() && !readPixels(entry->pixels.data())) std::fill(entry->pixels.begin(), entry->pixels.end(), 0);
        entry->stamp = ++cache.stamp;
    }
    // Checked after the fill, so even a lookup outside the image loads the texture. The 0 returned
    // here has zero alpha whatever the format.
    if (x < 0 || y < 0 || x >= entry->width || y >= entry->height) return 0;

    const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(entry->width);
    const uint8_t* p = entry->pixels.data() + index * static_cast<size_t>(entry->bytesPerPixel);
    uint32_t value = 0;
    switch (entry->bytesPerPixel) {
        case 1:
            // Repeats the one byte in all three colour channels: 0x80 gives 0x808080, and format 7
            // also copies it to alpha, giving 0x80808080.
            value = static_cast<uint32_t>(p[0]) * 0x010101u;
            if (entry->format == 7) value |= static_cast<uint32_t>(p[0]) << 24;
            break;
        case 3:
            value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
            break;
        case 4:
            std::memcpy(&value, p, 4);
            break;
        case 8:  // the high byte of each 16-bit channel; channels R, G, B, A in memory
            value = static_cast<uint32_t>(p[7]) << 24 | static_cast<uint32_t>(p[5]) << 16 |
                    static_cast<uint32_t>(p[3]) << 8 | static_cast<uint32_t>(p[1]);
            break;
        default:
            break;
    }
    if (!entry->hasAlpha) value |= 0xFF000000u;
    return value;
}

namespace {

// Clamp table for the fixed-point conversion: inputs -384..639 map to 0..255.
struct ClampTable {
    uint8_t values[1024];
    ClampTable() {
        for (int i = 0; i < 1024; ++i) values[i] = static_cast<uint8_t>(std::clamp(i - 384, 0, 255));
    }
    // Limiting the input first keeps the index within 0 to 1023: -500 reads entry 0 and gives 0,
    // 700 reads entry 1023 and gives 255.
    uint8_t operator()(int v) const { return values[std::clamp(v, -384, 639) + 384]; }
};

// Filled during static initialisation, so static initialisers in other source files must not rely
// on convertYuv420.
const ClampTable clampTable;

}  // namespace

// One chroma sample serves a 2 x 2 block of pixels. For odd sizes the chroma planes must be
// rounded up: a width of 5 reads chroma columns 0 to 2.
void convertYuv420(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t lumaStride, int32_t chromaStride,
                   int32_t width, int32_t height, int32_t bytesPerPixel, uint8_t* out) {
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            const int luma = 76309 * (y[row * lumaStride + col] - 16);
            const int cu = u[(row / 2) * chromaStride + col / 2] - 128;
            const int cv = v[(row / 2) * chromaStride + col / 2] - 128;
            // Adding 32768 rounds to nearest before the shift drops the 16 fraction bits. For Y
            // 81, U 90, V 240 the shifted sums are 254, 0 and -1, and the table turns the -1 into
            // 0.
            const uint8_t r = clampTable((luma + 104597 * cv + 32768) >> 16);
            const uint8_t g = clampTable((luma - 25675 * cu - 53279 * cv + 32768) >> 16);
            const uint8_t b = clampTable((luma + 132201 * cu + 32768) >> 16);
            uint8_t* p = out + (static_cast<size_t>(row) * width + col) * bytesPerPixel;
            if (bytesPerPixel == 3) {
                p[0] = r;
                p[1] = g;
                p[2] = b;
            } else {
                p[0] = b;
                p[1] = g;
                p[2] = r;
                p[3] = 255;
            }
        }
    }
}

// All textures share the one buffer and no lock guards it, so calls must not overlap on different
// threads.
void IRenderTexture::uploadYuv(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t lumaStride,
                               int32_t chromaStride) {
    // Kept for the program's life and grown as needed, as frames of a video keep coming.
    static std::vector<uint8_t> buffer;
    const int32_t width = getImageWidth(), height = getImageHeight();
    if (width <= 0 || height <= 0) return;
    // Every format but R8G8B8 gets the 4-byte layout, so the texture must store 4 bytes per pixel.
    // A 640 x 360 picture then needs 921600 bytes.
    const int32_t bytesPerPixel = getFormat() == kFormatR8G8B8 ? 3 : 4;
    const size_t needed = static_cast<size_t>(width) * height * bytesPerPixel;
    if (buffer.size() < needed) buffer.resize(needed);
    convertYuv420(y, u, v, lumaStride, chromaStride, width, height, bytesPerPixel, buffer.data());
    (void)writePixels(buffer.data());
}

bool IRenderTexture::reload(Tolm::IFile*) { return false; }

}  // namespace Tolm_render
