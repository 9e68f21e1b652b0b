/*
 * Works out how an image's pixels lie in one byte buffer, and builds, lengthens or shortens mip
 * chains in it. layoutImage records the offset and size of each level and allocates the bytes, so
 * it has to run before anything that reads or fills levels. extendMipChain and truncateMipChain
 * lay out a second image, copy over the levels they keep and move it into place only once it is
 * complete.
 */
#include "render/image/Image.h"

#include <algorithm>

namespace Tolm_render {

// Gives 0 for block-compressed and unlisted formats; imageSliceSize handles the compressed ones
// itself, and layoutImage refuses a format whose slice size comes out as 0.
int imageBytesPerPixel(Format format) {
    switch (format) {
        case Format::A8:
        case Format::L8:
            return 1;
        case Format::R5G6B5:
        case Format::X1R5G5B5:
        case Format::A1R5G5B5:
        case Format::A4R4G4B4:
        case Format::X4R4G4B4:
        case Format::A8L8:
        case Format::L16:
        case Format::R16F:
            return 2;
        case Format::R8G8B8:
            return 3;
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::A2B10G10R10:
        case Format::A8B8G8R8:
        case Format::X8B8G8R8:
        case Format::G16R16:
        case Format::A2R10G10B10:
        case Format::G16R16F:
        case Format::R32F:
        case Format::D24S8:
            return 4;
        case Format::A16B16G16R16:
        case Format::A16B16G16R16F:
        case Format::G32R32F:
            return 8;
        case Format::A32B32G32R32F:
            return 16;
        default:
            return 0;
    }
}

bool isBlockCompressed(Format format) {
    return format == Format::Dxt1 || format == Format::Dxt3 || format == Format::Dxt5;
}

size_t imageSliceSize(Format format, int width, int height) {
    if (isBlockCompressed(format)) {
        // Sides are rounded up to whole 4 x 4 blocks: a 5 x 5 Dxt1 slice takes 2 * 2 * 8 = 32
        // bytes, and a 1 x 1 mip still a full block of 8.
        const size_t blocks = static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4);
        return blocks * (format == Format::Dxt1 ? 8u : 16u);
    }
    // Widening each factor first matters: 16384 * 16384 * 16 is 2^32, too much for an int.
    return static_cast<size_t>(imageBytesPerPixel(format)) * static_cast<size_t>(width) * static_cast<size_t>(height);
}

// Halves the largest side, rounding down, until it is 1: 5, 2, 1 makes 3 levels. The 1 in the list
// makes sizes of 0 or less count as one level.
int fullMipCount(int width, int height, int depth) {
    int largest = std::max({width, height, depth, 1});
    int count = 1;
    while (largest > 1) {
        largest /= 2;
        ++count;
    }
    return count;
}

// Needs only the description and allocates nothing, so readDds can call it before trusting a
// header. A 4 x 4 L8 image with 3 levels takes 16 + 4 + 1 = 21 bytes per face.
size_t imageByteSize(const Image& image) {
    size_t total = 0;
    int w = image.width, h = image.height, d = image.depth;
    for (int mip = 0; mip < image.mipLevels; ++mip) {
        total += imageSliceSize(image.format, w, h) * static_cast<size_t>(std::max(1, d));
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        d = std::max(1, d / 2);
    }
    return total * static_cast<size_t>(std::max(1, image.faces));
}

// A refusal comes before the first change, so the image then stays as it was. On success the old
// pixels are gone and the new bytes are all 0.
bool layoutImage(Image& image) {
    if (imageSliceSize(image.format, 1, 1) == 0 || image.mipLevels <= 0) return false;
    image.levels.clear();
    size_t offset = 0;
    // Each face restarts at full size and holds its whole chain before the next face begins, the
    // order DdsFile.cpp copies as one block.
    for (int face = 0; face < image.faces; ++face) {
        int w = image.width, h = image.height, d = image.depth;
        for (int mip = 0; mip < image.mipLevels; ++mip) {
            ImageLevel level;
            level.offset = offset;
            level.width = w;
            level.height = h;
            level.depth = d;
            level.size = imageSliceSize(image.format, w, h) * static_cast<size_t>(d);
            offset += level.size;
            image.levels.push_back(level);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            d = std::max(1, d / 2);
        }
    }
    image.bytes.assign(offset, 0);
    return true;
}

namespace {

// Averages 2 x 2 (x 2) blocks of 8-bit channels; odd edges clamp to the last row, column or slice.
void downsample(const uint8_t* src, const ImageLevel& from, uint8_t* dst, const ImageLevel& to, int bpp) {
    const size_t srcRow = static_cast<size_t>(from.width) * bpp;
    const size_t srcSlice = srcRow * from.height;
    for (int z = 0; z < to.depth; ++z) {
        // With levels from layoutImage, the clamp acts only where a source side is already 1. Both
        // indices are then 0 and the sample counts twice, so there are always eight samples; a 2D
        // image does this in z.
        const int z0 = std::min(2 * z, from.depth - 1), z1 = std::min(2 * z + 1, from.depth - 1);
        for (int y = 0; y < to.height; ++y) {
            const int y0 = std::min(2 * y, from.height - 1), y1 = std::min(2 * y + 1, from.height - 1);
            for (int x = 0; x < to.width; ++x) {
                const int x0 = std::min(2 * x, from.width - 1), x1 = std::min(2 * x + 1, from.width - 1);
                for (int c = 0; c < bpp; ++c) {
                    unsigned sum = 0;
                    for (int zz : {z0, z1})
                        for (int yy : {y0, y1})
                            for (int xx : {x0, x1}) sum += src[zz * srcSlice + yy * srcRow + static_cast<size_t>(xx) * bpp + c];
                    // Adding 4 rounds to the nearest value: a sum of 12 gives 2. The largest sum,
                    // 8 * 255 = 2040, gives 255 and so fits the byte.
                    dst[((static_cast<size_t>(z) * to.height + y) * to.width + x) * bpp + c] = static_cast<uint8_t>((sum + 4) / 8);
                }
            }
        }
    }
}

}  // namespace

// Accepts only formats whose channels are whole bytes, since downsample averages byte by byte; in
// a format like R5G6B5 a channel crosses a byte border and would be garbled.
bool buildMipChain(Image& image) {
    switch (image.format) {
        case Format::A8R8G8B8:
        case Format::X8R8G8B8:
        case Format::A8B8G8R8:
        case Format::X8B8G8R8:
        case Format::R8G8B8:
        case Format::L8:
        case Format::A8L8:
        case Format::A8:
            break;
        default:
            return false;
    }
    const int bpp = imageBytesPerPixel(image.format);
    // Each level is made from the one before it, so the mips must run upwards, and level 0 must
    // already hold its pixels.
    for (int face = 0; face < image.faces; ++face)
        for (int mip = 1; mip < image.mipLevels; ++mip)
            downsample(image.data(face, mip - 1), image.level(face, mip - 1), image.data(face, mip), image.level(face, mip), bpp);
    return true;
}

namespace {

// The image's description without its bytes or levels: a new layout of it starts from this
// rather than from a copy of the pixels it replaces at once.
Image sameShape(const Image& image, int mipLevels) {
    Image shape;
    shape.kind = image.kind;
    shape.format = image.format;
    shape.width = image.width;
    shape.height = image.height;
    shape.depth = image.depth;
    shape.mipLevels = mipLevels;
    shape.faces = image.faces;
    return shape;
}

}  // namespace

// Only level 0 is carried over; smaller levels the image already had are computed anew. On
// failure, such as a compressed format or a level count of 0, the image is unchanged.
bool extendMipChain(Image& image, int levels) {
    Image extended = sameShape(image, levels);
    if (!layoutImage(extended)) return false;
    for (int face = 0; face < image.faces; ++face)
        std::copy_n(image.data(face, 0), image.level(face, 0).size, extended.data(face, 0));
    if (!buildMipChain(extended)) return false;
    image = std::move(extended);
    return true;
}

// Copies levels without resampling, so it also works for compressed and float formats. A count
// below 1 keeps one level, and a count not below the present one changes nothing.
void truncateMipChain(Image& image, int levels) {
    levels = std::max(1, levels);
    if (levels >= image.mipLevels) return;
    Image kept = sameShape(image, levels);
    if (!layoutImage(kept)) return;
    // Cutting off the end of the buffer would not do for a cube: with shorter chains, each face
    // after the first starts at an earlier offset.
    for (int face = 0; face < image.faces; ++face)
        for (int mip = 0; mip < levels; ++mip)
            std::copy_n(image.data(face, mip), image.level(face, mip).size, kept.data(face, mip));
    image = std::move(kept);
}

}  // namespace Tolm_render
