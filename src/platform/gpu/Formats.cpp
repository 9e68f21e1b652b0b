/*
 * Describes how each device format is kept in GL and in system memory, and works out image sizes
 * from that. A constant table holds one row per format, and formatInfo hands out a pointer to the
 * matching row. The size helpers take that row: rowPitch and rowCount measure one image, and
 * imageBytes multiplies them for a whole level. fullChainLevels needs no format and gives the
 * length of a full mip chain. Nothing here keeps mutable state or calls GL, so order of calls does
 * not matter beyond looking the row up first.
 */
#include "platform/gpu/Formats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <iterator>

namespace Tolm::Gpu {

namespace {

// Short names keep the swizzle columns in the table readable as r, g, b, a. Z and O supply
// constants for channels that the storage lacks: A8 lives in a red-only texture, so {Z, Z, Z, R}
// reads as black with the stored byte as alpha, while {R, G, B, O} makes alpha read as 1.
constexpr int32_t R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, Z = GL_ZERO, O = GL_ONE;

// The 8-bit colour and DXT formats are stored with sRGB internal formats: a sampler's sRGB
// switch then chooses decoding per read (EXT_texture_sRGB_decode) and SrgbWriteEnable
// chooses encoding per write (GL_FRAMEBUFFER_SRGB); with both off the bytes pass unchanged.
const FormatInfo kFormats[] = {
    {Format::A8R8G8B8, 4, false, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, true},
    {Format::X8R8G8B8, 4, false, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, O}, false, true},
    {Format::A8B8G8R8, 4, false, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, false, true},
    {Format::X8B8G8R8, 4, false, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, O}, false, true},
    {Format::R8G8B8, 3, false, GL_SRGB8, GL_BGR, GL_UNSIGNED_BYTE, {R, G, B, O}, false, false},
    {Format::R5G6B5, 2, false, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, O}, false, true},
    {Format::X1R5G5B5, 2, false, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, O}, false, true},
    {Format::A1R5G5B5, 2, false, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}, false, true},
    {Format::A4R4G4B4, 2, false, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}, false, true},
    {Format::X4R4G4B4, 2, false, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, O}, false, true},
    {Format::A8, 1, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {Z, Z, Z, R}, false, false},
    {Format::L8, 1, false, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, O}, false, true},
    {Format::A8L8, 2, false, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, false, false},
    {Format::L16, 2, false, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, O}, false, false},
    {Format::A2B10G10R10, 4, false, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, false, true},
    {Format::A2R10G10B10, 4, false, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, false, true},
    {Format::G16R16, 4, false, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, O, O}, false, true},
    {Format::A16B16G16R16, 8, false, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}, false, true},
    {Format::R16F, 2, false, GL_R16F, GL_RED, GL_HALF_FLOAT, {R, O, O, O}, false, true},
    {Format::G16R16F, 4, false, GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, O, O}, false, true},
    {Format::A16B16G16R16F, 8, false, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}, false, true},
    {Format::R32F, 4, false, GL_R32F, GL_RED, GL_FLOAT, {R, O, O, O}, false, true},
    {Format::G32R32F, 8, false, GL_RG32F, GL_RG, GL_FLOAT, {R, G, O, O}, false, true},
    {Format::A32B32G32R32F, 16, false, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}, false, true},
    {Format::Dxt1, 8, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, 0, 0, {R, G, B, A}, false, false},
    {Format::Dxt3, 16, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 0, 0, {R, G, B, A}, false, false},
    {Format::Dxt5, 16, true, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 0, 0, {R, G, B, A}, false, false},
    {Format::D24S8, 4, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, true, false},
    {Format::D24X8, 4, false, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, true, false},
    {Format::D16, 2, false, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, G, B, A}, true, false},
    {Format::Null, 0, false, 0, 0, 0, {R, G, B, A}, false, true},
};

}  // namespace

// The result points into the static table, so it stays valid for the whole run and is not the
// caller's to free. Format::Null has a row of its own and so gives an entry with zero blockBytes,
// not a null pointer.
const FormatInfo* formatInfo(Format format) {
    auto it = std::find_if(std::begin(kFormats), std::end(kFormats), [format](const FormatInfo& f) { return f.format == format; });
    return it == std::end(kFormats) ? nullptr : &*it;
}

// Compressed widths round up to whole blocks: a Dxt1 row 5 pixels wide takes (5 + 3) / 4 = 2
// blocks, or 16 bytes. Other rows are packed without padding, so 5 pixels of R8G8B8 take 15 bytes,
// which GL's default row alignment of 4 does not match.
uint32_t rowPitch(const FormatInfo& info, uint32_t width) {
    return info.compressed ? ((width + 3) / 4) * info.blockBytes : width * info.blockBytes;
}

// Counts block rows for compressed formats, so a height of 10 gives 3 and a height of 1 still
// gives 1. Loops over image memory must step by this count, not by the pixel height.
uint32_t rowCount(const FormatInfo& info, uint32_t height) {
    return info.compressed ? (height + 3) / 4 : height;
}

// Depth is not rounded to blocks, since each slice is compressed by itself: a 5 x 5 Dxt5 image
// takes 32 * 2 = 64 bytes per slice. The product is 32-bit and so holds for sizes below 4 GiB.
uint32_t imageBytes(const FormatInfo& info, uint32_t width, uint32_t height, uint32_t depth) {
    return rowPitch(info, width) * rowCount(info, height) * depth;
}

// The largest dimension decides, as the smaller ones stay at 1 once they get there. 256 x 64 x 1
// gives 9 levels, and a size of 0 or 1 gives 1.
uint32_t fullChainLevels(uint32_t width, uint32_t height, uint32_t depth) {
    uint32_t largest = std::max({width, height, depth});
    uint32_t levels = 1;
    // Halving rounds down as levelSize does, so 5 goes 5, 2, 1 and makes 3 levels.
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

}  // namespace Tolm::Gpu
