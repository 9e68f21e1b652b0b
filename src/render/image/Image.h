#pragma once
// A decoded texture image in memory: a 2D picture, the six faces of a cube or a volume, each
// with its chain of mip levels, in a device format (the Direct3D numbering the device layer
// uses; not the engine's texture format codes). Block-compressed formats (DXT1, DXT3, DXT5)
// stay compressed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace Tolm_render {

using Tolm::Gpu::Format;

// Bytes per pixel of an uncompressed format; 0 for block-compressed and unknown formats.
int imageBytesPerPixel(Format format);
bool isBlockCompressed(Format format);
// Byte size of one slice (width x height) of a level in that format; 0 for an unknown format.
size_t imageSliceSize(Format format, int width, int height);

enum class ImageKind { Texture2D = 1, Cube = 2, Volume = 3 };

struct ImageLevel {
    size_t offset = 0;  // into Image::bytes
    size_t size = 0;    // bytes of the whole level (all slices of a volume level)
    int width = 0;
    int height = 0;
    int depth = 1;
};

struct Image {
    ImageKind kind = ImageKind::Texture2D;
    Format format = Format::Unknown;
    int width = 0;
    int height = 0;
    int depth = 1;       // slices of a volume; 1 otherwise
    int mipLevels = 0;   // levels per face
    int faces = 1;       // 6 for a cube (order +X, -X, +Y, -Y, +Z, -Z), else 1
    std::vector<uint8_t> bytes;
    std::vector<ImageLevel> levels;  // face-major: levels[face * mipLevels + level]

    const ImageLevel& level(int face, int mip) const { return levels[static_cast<size_t>(face * mipLevels + mip)]; }
    const uint8_t* data(int face, int mip) const { return bytes.data() + level(face, mip).offset; }
    uint8_t* data(int face, int mip) { return bytes.data() + level(face, mip).offset; }
};

// Bytes that layoutImage would give an image with these fields; 0 for an unknown format.
size_t imageByteSize(const Image& image);

// Lays out the levels of an image whose kind, format, size, face count and level count are
// set, and sizes its byte buffer (zero-filled). False for an unknown format.
[[nodiscard]] bool layoutImage(Image& image);

// Number of levels of a full mip chain down to 1 x 1 (x 1).
int fullMipCount(int width, int height, int depth = 1);

// Fills levels 1.. of every face from level 0 with a 2 x 2 (x 2) box filter. Works for the
// 8-bit-per-channel formats (A8R8G8B8, X8R8G8B8, A8B8G8R8, X8B8G8R8, R8G8B8, L8, A8L8, A8);
// returns false and leaves the levels alone for any other format.
[[nodiscard]] bool buildMipChain(Image& image);

// Gives every face `levels` mip levels: level 0 is kept and the others are filtered from it
// (buildMipChain). False, image untouched, when the format cannot be filtered.
[[nodiscard]] bool extendMipChain(Image& image, int levels);

// Keeps only the first `levels` mip levels of every face (at least one).
void truncateMipChain(Image& image, int levels);

}  // namespace Tolm_render
