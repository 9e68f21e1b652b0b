// DDS and PNG reading against files written by an independent writer (ImageMagick) and by our
// own writer, plus the half-float conversion.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "render/image/DdsFile.h"
#include "render/image/HalfFloat.h"
#include "render/image/ImageDecoder.h"
#include "render/image/PngFile.h"
#include "RenderFixture.h"

using namespace Tolm_render;
using Tolm_render::Test::patternImage;
using Tolm_render::Test::readFixture;

namespace {

// Widens 5- and 6-bit channels to 8 bits by repeating the top bits in the gap. A full 5-bit 31
// becomes 248 | 7 = 255 and a full 6-bit 63 becomes 252 | 3 = 255, while 0 stays 0, so the pure
// fixture colours can be compared exactly.
uint32_t rgb565ToRgb(uint16_t c) {
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

// Colour of texel (0, 0) of a DXT colour block (the first texel's two index bits).
uint32_t dxtBlockFirstColor(const uint8_t* block) {
    // The two endpoint colours are stored low byte first, followed by the 2-bit texel indices,
    // with texel (0, 0) in the lowest bits of byte 4.
    const uint16_t c0 = static_cast<uint16_t>(block[0] | block[1] << 8);
    const uint16_t c1 = static_cast<uint16_t>(block[2] | block[3] << 8);
    const int index = block[4] & 3;
    if (index == 0) return rgb565ToRgb(c0);
    if (index == 1) return rgb565ToRgb(c1);
    // Indices 2 and 3 do not name a stored endpoint. A solid block has no need of them, so meeting
    // one fails the test instead of being decoded.
    ADD_FAILURE() << "fixture blocks are expected to be solid";
    return 0;
}

// Alpha of texel (0, 0) of a DXT5 alpha block.
int dxt5BlockFirstAlpha(const uint8_t* block) {
    // Only the low three bits of the first index byte belong to texel (0, 0).
    const int a0 = block[0], a1 = block[1], index = block[2] & 7;
    if (index == 0) return a0;
    if (index == 1) return a1;
    // The order of the endpoints selects the mode. With a0 > a1 there are six blends between them:
    // a0 = 200, a1 = 60 and index 2 give (6 * 200 + 1 * 60) / 7 = 180. Otherwise there are four
    // blends, and indices 6 and 7 mean fixed 0 and 255.
    if (a0 > a1) return ((8 - index) * a0 + (index - 1) * a1) / 7;
    if (index == 6) return 0;
    if (index == 7) return 255;
    return ((6 - index) * a0 + (index - 1) * a1) / 5;
}

// Bitwise CRC-32 in the form PNG uses: low bit first, started from all ones and inverted at the
// end. It needs no table, which is enough for chunks of a few bytes.
uint32_t pngCrc(const uint8_t* bytes, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        // The subtraction turns the low bit into a mask, all ones when it is set and zero when it
        // is clear, so the polynomial is applied only after a one is shifted out.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers high byte first: 16384 is appended as 00 00 40 00.
void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A PNG that stops after its header and the start of its pixel data: all it holds is the
// picture size it claims.
std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length field counts the data alone, while the checksum covers type and data. That is why
    // the start is taken after the length has been appended.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        putBigEndian(out, static_cast<uint32_t>(data.size()));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        // The checksum is computed before the append begins, so growth of the vector cannot
        // disturb the bytes being summed.
        putBigEndian(out, pngCrc(out.data() + start, out.size() - start));
    };
    std::vector<uint8_t> header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    // Depth and colour type, then compression, filter and interlace methods, all zero. With the
    // two sizes this makes the 13 bytes an IHDR chunk must have.
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x9C, 0x63, 0x00});
    return out;
}

// Caps this process's address space at its present size plus the given bytes.
void limitAddressSpaceGrowth(size_t bytes) {
    // The first number in statm is the total virtual size, counted in pages, the same quantity
    // that RLIMIT_AS restricts.
    unsigned long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    ASSERT_NE(statm, nullptr);
    ASSERT_EQ(std::fscanf(statm, "%lu", &pages), 1);
    std::fclose(statm);
    // Pages are taken as 4096 bytes each.
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + bytes;
    const rlimit cap{limit, limit};
    // The soft and hard limits are both lowered, so an ordinary process cannot raise them again.
    // Call this only in a process that is about to end, such as a death test's child.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &cap), 0);
}

}  // namespace

// Each quadrant is 4 x 4 texels, exactly one block, so the four blocks of level 0 come in the
// order of the expected colours. The first texel of a block then stands for its whole quadrant.
TEST(DdsFile, ReadsImageMagickDxt1AndDxt5KeepingBlocksCompressed) {
    // 8 x 8 pictures of four solid quadrants: red, green / blue, white.
    const uint32_t expected[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const int expectedAlpha[4] = {255, 128, 0, 255};
    for (const char* name : {"quad_dxt1.dds", "quad_dxt5.dds"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = readFixture(name);
        ASSERT_FALSE(file.empty());
        Image image;
        ASSERT_TRUE(decodeImage(file.data(), file.size(), image));
        const bool dxt5 = std::string(name).find("dxt5") != std::string::npos;
        EXPECT_EQ(image.kind, ImageKind::Texture2D);
        EXPECT_EQ(image.format, dxt5 ? Format::Dxt5 : Format::Dxt1);
        EXPECT_EQ(image.width, 8);
        EXPECT_EQ(image.height, 8);
        // A full chain for 8 x 8 has the levels 8, 4, 2 and 1.
        EXPECT_EQ(image.mipLevels, dxt5 ? 4 : 1);
        const int blockBytes = dxt5 ? 16 : 8;
        // Two by two blocks: 32 bytes for DXT1, 64 for DXT5. Decompressed pixels would take 256,
        // so this size shows the blocks were kept.
        EXPECT_EQ(image.level(0, 0).size, static_cast<size_t>(4 * blockBytes));
        for (int block = 0; block < 4; ++block) {
            const uint8_t* p = image.data(0, 0) + block * blockBytes;
            // A DXT5 block holds 8 bytes of alpha before its colour half.
            EXPECT_EQ(dxtBlockFirstColor(dxt5 ? p + 8 : p), expected[block]) << "block " << block;
            if (dxt5) {
                // One step of tolerance lets the middle alpha of 128 come out of the encoder
                // slightly rounded.
                EXPECT_NEAR(dxt5BlockFirstAlpha(p), expectedAlpha[block], 1) << "block " << block;
            }
        }
        if (dxt5) {  // the 1 x 1 level still takes one block
            EXPECT_EQ(image.level(0, 3).width, 1);
            EXPECT_EQ(image.level(0, 3).size, 16u);
        }
    }
}

// Writes each pattern and reads it back, comparing the description and then every byte over all
// faces and levels. The 3 x 3 case covers an odd size whose next level is 1 x 1.
TEST(DdsFile, CubeAndVolumeRoundTripThroughOurWriter) {
    struct Case {
        ImageKind kind;
        Format format;
        int size, depth, mips;
    } cases[] = {
        {ImageKind::Cube, Format::A8R8G8B8, 16, 1, 5},
        {ImageKind::Cube, Format::Dxt1, 8, 1, 4},
        {ImageKind::Volume, Format::L8, 8, 4, 4},
        {ImageKind::Volume, Format::A16B16G16R16F, 4, 4, 1},
        {ImageKind::Texture2D, Format::R5G6B5, 4, 1, 3},
        {ImageKind::Texture2D, Format::A8L8, 2, 1, 2},
        {ImageKind::Texture2D, Format::R32F, 2, 1, 1},
        {ImageKind::Texture2D, Format::G16R16F, 2, 1, 1},
        {ImageKind::Texture2D, Format::X8R8G8B8, 3, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.format));
        const Image original = patternImage(c.kind, c.format, c.size, c.depth, c.mips);
        const std::vector<uint8_t> file = writeDds(original);
        ASSERT_FALSE(file.empty());
        Image read;
        ASSERT_TRUE(readDds(file.data(), file.size(), read));
        EXPECT_EQ(read.kind, c.kind);
        EXPECT_EQ(read.format, c.format);
        EXPECT_EQ(read.width, c.size);
        // Only volumes have a depth and only cubes have six faces; patternImage applies the same
        // rule when it builds the original.
        EXPECT_EQ(read.depth, c.kind == ImageKind::Volume ? c.depth : 1);
        EXPECT_EQ(read.faces, c.kind == ImageKind::Cube ? 6 : 1);
        EXPECT_EQ(read.mipLevels, c.mips);
        EXPECT_EQ(read.bytes, original.bytes);
    }
}

TEST(DdsFile, VolumeLevelsHalveTheirDepth) {
    const Image volume = patternImage(ImageKind::Volume, Format::A8R8G8B8, 8, 4, 4);
    // 8 x 8 x 4 texels of 4 bytes make 1024.
    EXPECT_EQ(volume.level(0, 0).size, 8u * 8 * 4 * 4);
    EXPECT_EQ(volume.level(0, 1).depth, 2);
    EXPECT_EQ(volume.level(0, 2).depth, 1);
    // Depth runs 4, 2, 1 and then stays at 1 while width and height go on halving, so the last
    // level is a single 4-byte texel.
    EXPECT_EQ(volume.level(0, 3).size, 4u);
}

TEST(DdsFile, RefusesDamagedFiles) {
    // The four-character code sits at byte 84. It counts only when the pixel format flags at byte
    // 80 say so, hence the callers patch 80 to 4 first.
    auto withFourCC = [](std::vector<uint8_t> bytes, const char* code) {
        for (int i = 0; i < 4; ++i) bytes[84 + i] = static_cast<uint8_t>(code[i]);
        return bytes;
    };
    const std::vector<uint8_t> good = writeDds(patternImage(ImageKind::Cube, Format::A8R8G8B8, 4, 1, 1));
    // Overwrites a little-endian 32-bit header field. The file is taken by value, so each case
    // starts from an undamaged copy.
    auto patchedFrom = [](std::vector<uint8_t> copy, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) copy[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return copy;
    };
    auto patched = [&](size_t at, uint32_t value) { return patchedFrom(good, at, value); };
    auto patchedPair = [&](size_t at, uint32_t value, size_t at2, uint32_t value2) {
        return patchedFrom(patched(at, value), at2, value2);
    };
    // Offsets count from the start of the file, magic included: 4 is the header size, 12 the
    // height, 16 the width, 92 the red mask and 112 the cube flags. The value 0x200 | 0x7C00 marks
    // a cube but sets only five of the six face bits.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"magic only", {'D', 'D', 'S', ' '}},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 100)},
        {"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"wrong header size", patched(4, 100)},
        {"zero width", patched(16, 0)},
        {"huge width", patched(16, 0x40000000)},
        {"largest cube with no pixels behind it", patchedPair(12, 16384, 16, 16384)},
        {"cube missing a face", patched(112, 0x200 | 0x7C00)},
        {"unknown four-character code", withFourCC(patched(80, 4), "XYZW")},
        {"extended header", withFourCC(patched(80, 4), "DX10")},
        {"unknown bit masks", patched(92, 0x12345)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        // A marker value: a decoder that wrote into the image before finding the damage would
        // overwrite it.
        image.width = 77;
        EXPECT_FALSE(decodeImage(c.bytes.data(), c.bytes.size(), image));
        EXPECT_EQ(image.width, 77);  // untouched on failure
    }
    // The unpatched file must still read, which ties the refusals above to the damage and not to
    // the base file.
    Image image;
    EXPECT_TRUE(readDds(good.data(), good.size(), image));
}

TEST(DdsFile, MipCountBeyondTheFullChainIsCut) {
    Image image = patternImage(ImageKind::Texture2D, Format::L8, 4, 1, 3);
    std::vector<uint8_t> file = writeDds(image);
    // Byte 28 is the low byte of the mip count. A 4 x 4 picture ends after the levels 4, 2 and 1,
    // and the file holds all three, so the reader can cut the claim and still succeed.
    file[28] = 200;  // claims 200 levels
    Image read;
    ASSERT_TRUE(readDds(file.data(), file.size(), read));
    EXPECT_EQ(read.mipLevels, 3);
}

TEST(PngFile, ReadsFixtureAsX8R8G8B8) {
    const std::vector<uint8_t> file = readFixture("quad.png");
    Image image;
    ASSERT_TRUE(decodeImage(file.data(), file.size(), image));
    EXPECT_EQ(image.kind, ImageKind::Texture2D);
    EXPECT_EQ(image.format, Format::X8R8G8B8);
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.height, 8);
    EXPECT_EQ(image.mipLevels, 1);
    // Rows are 8 * 4 bytes without padding. The bytes lie B, G, R, X in memory, so joining them
    // low byte first gives 0xXXRRGGBB.
    auto pixel = [&](int x, int y) {
        const uint8_t* p = image.data(0, 0) + (y * 8 + x) * 4;
        return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    };
    // The unused top byte is expected as 0xFF, so the pixels compare as opaque colours.
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(7, 0), 0xFF00FF00u);
    EXPECT_EQ(pixel(0, 7), 0xFF0000FFu);
    EXPECT_EQ(pixel(7, 7), 0xFFFFFFFFu);
}

TEST(PngFile, RoundTripsEachWritableFormatAndRefusesDamage) {
    for (Format format : {Format::A8R8G8B8, Format::X8R8G8B8, Format::L8, Format::A8L8}) {
        SCOPED_TRACE(static_cast<uint32_t>(format));
        Image original = patternImage(ImageKind::Texture2D, format, 5, 1, 1);
        // The pattern puts varying values in the unused byte, which do not survive the trip. They
        // are set to the 0xFF the reader fills in, so that whole buffers can be compared.
        if (format == Format::X8R8G8B8)
            for (size_t i = 3; i < original.bytes.size(); i += 4) original.bytes[i] = 0xFF;
        const std::vector<uint8_t> file = writePng(original);
        ASSERT_FALSE(file.empty());
        Image read;
        ASSERT_TRUE(readPng(file.data(), file.size(), read));
        EXPECT_EQ(read.format, format);
        EXPECT_EQ(read.bytes, original.bytes);

        // The closing IEND chunk takes 12 bytes, so cutting 20 also removes the checksum and the
        // last 4 data bytes of the chunk before it.
        std::vector<uint8_t> truncated(file.begin(), file.end() - 20);
        Image untouched;
        EXPECT_FALSE(readPng(truncated.data(), truncated.size(), untouched));
        EXPECT_TRUE(untouched.bytes.empty());
    }
}

TEST(PngFileDeathTest, HeaderAloneCannotClaimTheMemoryOfItsPicture) {
    // A few dozen bytes naming pictures of 1 and 2 GiB decoded. The file cannot hold them, so
    // the reader refuses them without taking that memory, where a smaller machine would fail.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 16384 x 16384 is 2^28 pixels: 2 GiB at 8 bytes each and 1 GiB at 4, both above the 768 MiB
    // the child may still take.
    const std::vector<uint8_t> claims[] = {
        pngHeaderOnly(16384, 16384, 16, 6),  // 16-bit RGBA -> A16B16G16R16
        pngHeaderOnly(16384, 16384, 8, 2),   // RGB -> X8R8G8B8
    };
    const std::vector<uint8_t> real = readFixture("quad.png");
    // The statement runs in a child process, so the memory cap never reaches the other tests. Its
    // exit code is the number of wrong answers. The real picture is read under the same cap, to
    // show that ordinary files still fit.
    EXPECT_EXIT(
        {
            limitAddressSpaceGrowth(size_t{768} << 20);
            int failures = 0;
            for (const std::vector<uint8_t>& claim : claims) {
                Image image;
                if (readPng(claim.data(), claim.size(), image)) ++failures;
            }
            Image image;
            if (!readPng(real.data(), real.size(), image)) ++failures;
            std::_Exit(failures);
        },
        testing::ExitedWithCode(0), "");
}

// Near 1.0 neighbouring halves are 2^-10 apart, so 1 + 2^-11 lies midway between 0x3C00 and 0x3C01
// and goes to the even 0x3C00. 1 + 3 * 2^-11 lies between 0x3C01 and 0x3C02 and goes up to 0x3C02.
// Values far above 65504 become infinity.
TEST(HalfFloat, ConvertsExactValuesSpecialsAndRounds) {
    struct Case {
        float value;
        uint16_t half;
    } cases[] = {
        {0.0f, 0x0000},     {-0.0f, 0x8000},  {1.0f, 0x3C00},      {-2.0f, 0xC000},
        {0.5f, 0x3800},     {65504.0f, 0x7BFF}, {1e6f, 0x7C00},     {-1e6f, 0xFC00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {5.960464477539063e-8f, 0x0001},  // smallest denormal
        {6.103515625e-5f, 0x0400},        // smallest normal
        {1e-9f, 0x0000},
        {1.0009765625f, 0x3C01},          // 1 + 2^-10 exactly
        {1.00048828125f, 0x3C00},         // halfway: rounds to even (down)
        {1.00146484375f, 0x3C02},         // halfway: rounds to even (up)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(floatToHalf(c.value), c.half);
    }
    for (uint32_t h = 0; h < 0x10000; ++h) {  // every non-NaN half survives the round trip
        // All exponent bits set with a non-zero mantissa is NaN. Its exact bits are not compared,
        // only that it stays NaN; the two infinities have a zero mantissa and go through the exact
        // check.
        if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF)) {
            EXPECT_TRUE(std::isnan(halfToFloat(static_cast<uint16_t>(h))));
            continue;
        }
        // ASSERT stops at the first mismatch instead of reporting up to 65536 of them.
        ASSERT_EQ(floatToHalf(halfToFloat(static_cast<uint16_t>(h))), h);
    }
    EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(std::numeric_limits<float>::quiet_NaN()))));
}
