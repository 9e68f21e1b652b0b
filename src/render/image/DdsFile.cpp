/*
 * Converts between the bytes of a DDS file and an Image. Both keep the pixels face by face, and
 * within a face from the largest mip to the smallest, so the pixel data moves as one block in
 * either direction. Reading checks the header, finds the format, compares the size it implies with
 * the file and only then allocates and copies. Writing fills a 128-byte header and appends the
 * pixels. The mask table and the code list serve both directions, which keeps the formats written
 * and the formats read the same.
 */
#include "render/image/DdsFile.h"

#include <algorithm>
#include <cstring>

namespace Tolm_render {

namespace {

constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr size_t kHeaderSize = 4 + 124;

constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8, kFlagPixelFormat = 0x1000,
                   kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000, kFlagDepth = 0x800000;
constexpr uint32_t kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000;
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;
constexpr int kMaxSize = 16384, kMaxVolumeSize = 2048;

// Putting the value together from single bytes makes it independent of the host's byte order and
// of alignment. The caller has to make sure that four bytes are there.
uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Overwrites four bytes, lowest first; the vector is not grown, so it must already reach past at +
// 3.
void writeU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// An alpha mask of 0 marks a format without alpha; formatFromMasks depends on that.
struct PixelMasks {
    uint32_t flags, bits, r, g, b, a;
};

// One table for both directions: the masks a plain format is read from and written with.
constexpr struct {
    Format format;
    PixelMasks masks;
} kMaskFormats[] = {
    {Format::A8R8G8B8, {kPfRgb | kPfAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    {Format::X8R8G8B8, {kPfRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0}},
    {Format::A8B8G8R8, {kPfRgb | kPfAlphaPixels, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}},
    {Format::X8B8G8R8, {kPfRgb, 32, 0xFF, 0xFF00, 0xFF0000, 0}},
    {Format::A2R10G10B10, {kPfRgb | kPfAlphaPixels, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}},
    {Format::A2B10G10R10, {kPfRgb | kPfAlphaPixels, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}},
    {Format::G16R16, {kPfRgb, 32, 0xFFFF, 0xFFFF0000, 0, 0}},
    {Format::R8G8B8, {kPfRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0}},
    {Format::R5G6B5, {kPfRgb, 16, 0xF800, 0x7E0, 0x1F, 0}},
    {Format::A1R5G5B5, {kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x3E0, 0x1F, 0x8000}},
    {Format::X1R5G5B5, {kPfRgb, 16, 0x7C00, 0x3E0, 0x1F, 0}},
    {Format::A4R4G4B4, {kPfRgb | kPfAlphaPixels, 16, 0xF00, 0xF0, 0xF, 0xF000}},
    {Format::X4R4G4B4, {kPfRgb, 16, 0xF00, 0xF0, 0xF, 0}},
    {Format::A8L8, {kPfLuminance | kPfAlphaPixels, 16, 0xFF, 0, 0, 0xFF00}},
    {Format::L16, {kPfLuminance, 16, 0xFFFF, 0, 0, 0}},
    {Format::L8, {kPfLuminance, 8, 0xFF, 0, 0, 0}},
    {Format::A8, {kPfAlpha, 8, 0, 0, 0, 0xFF}},
};

// Four-character codes that carry a Direct3D format number directly.
constexpr Format kNumericCodes[] = {Format::A16B16G16R16, Format::R16F, Format::G16R16F,
                                      Format::A16B16G16R16F, Format::R32F, Format::G32R32F,
                                      Format::A32B32G32R32F};

// Looks for an exact match. With kPfRgb, 32 bits and the masks FF0000, FF00 and FF, the result is
// X8R8G8B8 without an alpha flag, and A8R8G8B8 with kPfAlphaPixels and the alpha mask FF000000.
Format formatFromMasks(uint32_t flags, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    const bool hasAlpha = (flags & (kPfAlphaPixels | kPfAlpha)) != 0;
    // Only the kind bits are compared, so other flag bits in a file do not prevent a match.
    const uint32_t kind = flags & (kPfRgb | kPfLuminance | kPfAlpha);
    for (const auto& entry : kMaskFormats) {
        const PixelMasks& m = entry.masks;
        const uint32_t entryKind = m.flags & (kPfRgb | kPfLuminance | kPfAlpha);
        const bool entryAlpha = m.a != 0;
        if (entryKind != kind || m.bits != bits || entryAlpha != hasAlpha) continue;
        if (m.r != r || m.g != g || m.b != b) continue;
        // The alpha mask counts only for formats that have alpha: a file without an alpha flag may
        // carry a leftover mask there and still match.
        if (entryAlpha && m.a != a) continue;
        return entry.format;
    }
    return Format::Unknown;
}

// The values of Format are themselves the codes, so a cast is enough, and the lists decide which
// ones pass. A plain format given by its number is refused, since those are described by masks.
// writeDds uses the same test to learn whether a format can be written as a code.
Format formatFromFourCC(uint32_t code) {
    const Format format = static_cast<Format>(code);
    if (format == Format::Dxt1 || format == Format::Dxt3 || format == Format::Dxt5) return format;
    for (Format numeric : kNumericCodes)
        if (format == numeric) return format;
    return Format::Unknown;
}

}  // namespace

bool isDdsFile(const uint8_t* data, size_t size) { return data && size >= 4 && readU32(data) == kMagic; }

bool readDds(const uint8_t* data, size_t size, Image& image) {
    // With the full header present, the reads at fixed offsets below stay inside the buffer.
    if (!isDdsFile(data, size) || size < kHeaderSize) return false;
    // Offsets here count from behind the magic, while writeDds counts from the start of the file:
    // h + 72 is byte 76 there.
    const uint8_t* h = data + 4;
    // The header and the pixel format block inside it each store their own size, 124 and 32.
    if (readU32(h) != 124 || readU32(h + 72) != 32) return false;
    const uint32_t flags = readU32(h + 4);
    const uint32_t height = readU32(h + 8), width = readU32(h + 12), depthField = readU32(h + 20);
    const uint32_t mipField = readU32(h + 24);
    const uint32_t pfFlags = readU32(h + 76), fourCC = readU32(h + 80), bits = readU32(h + 84);
    const uint32_t caps2 = readU32(h + 108);

    Format format = Format::Unknown;
    if (pfFlags & kPfFourCC)
        format = formatFromFourCC(fourCC);
    else
        format = formatFromMasks(pfFlags, bits, readU32(h + 88), readU32(h + 92), readU32(h + 96), readU32(h + 100));
    if (format == Format::Unknown) return false;

    // Filled as a local and moved out at the end, so that each failing return leaves the caller's
    // image as it was.
    Image result;
    result.format = format;
    // Limited before the cast, because a huge unsigned value could turn negative as an int. The
    // limit of 16385 is still too large for the check below, so such sizes are refused and not
    // shrunk.
    result.width = static_cast<int>(std::min<uint32_t>(width, kMaxSize + 1));
    result.height = static_cast<int>(std::min<uint32_t>(height, kMaxSize + 1));
    if (result.width < 1 || result.height < 1 || result.width > kMaxSize || result.height > kMaxSize) return false;
    // The cube flag wins over the volume flag. A volume flag without the depth flag, or with a
    // depth of 0, leaves a plain 2D image.
    if (caps2 & kCaps2Cube) {
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height) return false;
        result.kind = ImageKind::Cube;
        result.faces = 6;
    } else if ((caps2 & kCaps2Volume) && (flags & kFlagDepth) && depthField > 0) {
        if (depthField > static_cast<uint32_t>(kMaxVolumeSize) || result.width > kMaxVolumeSize ||
            result.height > kMaxVolumeSize)
            return false;
        result.kind = ImageKind::Volume;
        result.depth = static_cast<int>(depthField);
    }
    const int fullChain = fullMipCount(result.width, result.height, result.depth);
    // A missing flag or a count of 0 means a single level. Cutting to the full chain also keeps
    // the cast in range and the loop in imageByteSize short.
    result.mipLevels = ((flags & kFlagMipCount) && mipField > 0) ? static_cast<int>(std::min<uint32_t>(mipField, fullChain)) : 1;
    // Check the promised size against the file before allocating anything for it.
    const size_t needed = imageByteSize(result);
    // Subtracting the header cannot wrap, since size was checked against it at the top. Extra
    // bytes behind the pixels are ignored.
    if (needed == 0 || size - kHeaderSize < needed) return false;
    if (!layoutImage(result)) return false;
    // layoutImage adds up the same level sizes as imageByteSize, so the check above covers this
    // copy.
    std::memcpy(result.bytes.data(), data + kHeaderSize, result.bytes.size());
    image = std::move(result);
    return true;
}

std::vector<uint8_t> writeDds(const Image& image) {
    const PixelMasks* masks = nullptr;
    for (const auto& entry : kMaskFormats)
        if (entry.format == image.format) masks = &entry.masks;
    const bool fourCC = formatFromFourCC(static_cast<uint32_t>(image.format)) != Format::Unknown;
    // An image without levels has not been through layoutImage and has no pixels to write.
    if ((!masks && !fourCC) || image.levels.empty()) return {};

    // Fields not set below stay 0, among them the four-character code of a mask format and the bit
    // count and masks of a coded one.
    std::vector<uint8_t> out(kHeaderSize, 0);
    writeU32(out, 0, kMagic);
    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
    flags |= isBlockCompressed(image.format) ? kFlagLinearSize : kFlagPitch;
    if (image.mipLevels > 1) flags |= kFlagMipCount;
    if (image.kind == ImageKind::Volume) flags |= kFlagDepth;
    writeU32(out, 4, 124);
    writeU32(out, 8, flags);
    writeU32(out, 12, static_cast<uint32_t>(image.height));
    writeU32(out, 16, static_cast<uint32_t>(image.width));
    // One header field has two meanings, told apart by the flag set above: bytes of the whole top
    // level for block formats, bytes per row otherwise. A 64 x 64 Dxt1 image gives 16 * 16 * 8 =
    // 2048, an A8R8G8B8 one 64 * 4 = 256. readDds does not use it.
    const size_t pitch = isBlockCompressed(image.format) ? imageSliceSize(image.format, image.width, image.height)
                                                          : static_cast<size_t>(image.width) * imageBytesPerPixel(image.format);
    writeU32(out, 20, static_cast<uint32_t>(pitch));
    writeU32(out, 24, image.kind == ImageKind::Volume ? static_cast<uint32_t>(image.depth) : 0);
    writeU32(out, 28, static_cast<uint32_t>(image.mipLevels));
    writeU32(out, 76, 32);
    if (masks) {
        writeU32(out, 80, masks->flags);
        writeU32(out, 88, masks->bits);
        writeU32(out, 92, masks->r);
        writeU32(out, 96, masks->g);
        writeU32(out, 100, masks->b);
        writeU32(out, 104, masks->a);
    } else {
        writeU32(out, 80, kPfFourCC);
        writeU32(out, 84, static_cast<uint32_t>(image.format));
    }
    uint32_t caps = kCapsTexture;
    if (image.mipLevels > 1) caps |= kCapsComplex | kCapsMipmap;
    uint32_t caps2 = 0;
    if (image.kind == ImageKind::Cube) {
        caps |= kCapsComplex;
        caps2 = kCaps2Cube | kCaps2AllFaces;
    } else if (image.kind == ImageKind::Volume) {
        caps |= kCapsComplex;
        caps2 = kCaps2Volume;
    }
    writeU32(out, 108, caps);
    writeU32(out, 112, caps2);
    out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    return out;
}

}  // namespace Tolm_render
