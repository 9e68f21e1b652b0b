#include "render/image/PngFile.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace Tolm_render {

namespace {

constexpr uint32_t kMaxSide = 16384;
// Chunks the decoder never uses and that libpng would otherwise read whole into memory: their
// length field can claim gigabytes in a file of a few hundred bytes, which libpng only warns
// about before allocating. Skipped unread.
constexpr png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf";
constexpr int kSkippedChunkCount = 6;
// Deflate never packs more than 1032 bytes into one: a picture whose pixel data needs more
// than 1032 times the bytes left in the file cannot be in it.
constexpr uint64_t kDeflateMaxRatio = 1032;

struct ReadCursor {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    if (cursor->size - cursor->at < count) png_error(png, "truncated");
    std::memcpy(out, cursor->data + cursor->at, count);
    cursor->at += count;
}

void writeToVector(png_structp png, png_bytep in, png_size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), in, in + count);
}

void flushNothing(png_structp) {}

// Damaged files are an expected input: report them by the result, not on standard error.
[[noreturn]] void failQuietly(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warnQuietly(png_structp, png_const_charp) {}

// libpng reports errors through longjmp; no C++ object with a destructor may live in the
// frames it jumps over, so the decoding works on plain pointers owned by the caller.
bool decode(png_structp png, png_infop info, ReadCursor* cursor, Image* result, std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, cursor, readFromMemory);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, kSkippedChunkCount);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
    // The header alone can claim gigabytes; refuse it before the picture's memory is taken.
    const uint64_t rowBits = static_cast<uint64_t>(width) * png_get_channels(png, info) * png_get_bit_depth(png, info);
    const uint64_t pixelBytes = (rowBits + 7) / 8 * height;
    if (pixelBytes / kDeflateMaxRatio > cursor->size - cursor->at) return false;
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    const bool grey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
    const bool wide = depth == 16 && !grey;
    if (depth == 16 && grey) png_set_strip_16(png);
    if (wide) {
        png_set_swap(png);  // 16-bit channels little-endian, R G B A in memory
        if (!alpha) png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
        result->format = Format::A16B16G16R16;
    } else if (grey) {
        result->format = alpha ? Format::A8L8 : Format::L8;
    } else {
        png_set_bgr(png);  // B G R A in memory is A8R8G8B8's layout
        if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        result->format = alpha ? Format::A8R8G8B8 : Format::X8R8G8B8;
    }
    png_read_update_info(png, info);

    result->kind = ImageKind::Texture2D;
    result->width = static_cast<int>(width);
    result->height = static_cast<int>(height);
    result->mipLevels = 1;
    if (!layoutImage(*result)) return false;
    const size_t rowBytes = static_cast<size_t>(width) * imageBytesPerPixel(result->format);
    if (png_get_rowbytes(png, info) != rowBytes) return false;
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = result->bytes.data() + y * rowBytes;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

bool encode(png_structp png, png_infop info, const Image* image, std::vector<uint8_t>* out,
            std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, writeToVector, flushNothing);
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    switch (image->format) {
        case Format::X8R8G8B8: colourType = PNG_COLOR_TYPE_RGB; break;
        case Format::L8: colourType = PNG_COLOR_TYPE_GRAY; break;
        case Format::A8L8: colourType = PNG_COLOR_TYPE_GRAY_ALPHA; break;
        default: break;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
    if (colourType == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0, PNG_FILLER_AFTER);
    const size_t rowBytes = static_cast<size_t>(image->width) * imageBytesPerPixel(image->format);
    rows->resize(static_cast<size_t>(image->height));
    for (int y = 0; y < image->height; ++y)
        (*rows)[static_cast<size_t>(y)] = const_cast<png_bytep>(image->bytes.data() + static_cast<size_t>(y) * rowBytes);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool isPngFile(const uint8_t* data, size_t size) { return data && size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

bool readPng(const uint8_t* data, size_t size, Image& image) {
    if (!isPngFile(data, size)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, warnQuietly);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    ReadCursor cursor{data, size, 0};
    Image result;
    std::vector<png_bytep> rows;
    const bool ok = decode(png, info, &cursor, &result, &rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (ok) image = std::move(result);
    return ok;
}

std::vector<uint8_t> writePng(const Image& image) {
    if (image.kind != ImageKind::Texture2D || image.levels.empty()) return {};
    if (image.format != Format::A8R8G8B8 && image.format != Format::X8R8G8B8 &&
        image.format != Format::L8 && image.format != Format::A8L8)
        return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, warnQuietly);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    std::vector<uint8_t> out;
    std::vector<png_bytep> rows;
    const bool ok = encode(png, info, &image, &out, &rows);
    png_destroy_write_struct(&png, &info);
    if (!ok) return {};
    return out;
}

}  // namespace Tolm_render
