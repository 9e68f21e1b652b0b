// The loader's fit of a picture's mip chain: extended from level 0 or cut to fewer levels, the
// picture keeps its kind, format, size and faces and the pixels of the levels it had.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/image/Image.h"

using namespace Tolm_render;

namespace {

// A 4 x 2 A8R8G8B8 cube of one level, every byte different from its neighbours.
Image smallCube() {
    Image image;
    image.kind = ImageKind::Cube;
    image.format = Format::A8R8G8B8;
    image.width = 4;
    image.height = 2;
    image.faces = 6;
    image.mipLevels = 1;
    EXPECT_TRUE(layoutImage(image));
    for (size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return image;
}

std::vector<uint8_t> levelBytes(const Image& image, int face, int mip) {
    const uint8_t* data = image.data(face, mip);
    return {data, data + image.level(face, mip).size};
}

void expectSameDescription(const Image& image, const Image& original, int mipLevels) {
    EXPECT_EQ(image.kind, original.kind);
    EXPECT_EQ(image.format, original.format);
    EXPECT_EQ(image.width, original.width);
    EXPECT_EQ(image.height, original.height);
    EXPECT_EQ(image.depth, original.depth);
    EXPECT_EQ(image.faces, original.faces);
    EXPECT_EQ(image.mipLevels, mipLevels);
    EXPECT_EQ(image.levels.size(), static_cast<size_t>(original.faces * mipLevels));
    EXPECT_EQ(image.bytes.size(), imageByteSize(image));
}

}  // namespace

TEST(MipChain, ExtendedChainKeepsLevelZeroAndAveragesTheRest) {
    const Image original = smallCube();
    Image image = original;
    ASSERT_TRUE(extendMipChain(image, 3));
    expectSameDescription(image, original, 3);
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(levelBytes(image, face, 0), levelBytes(original, face, 0)) << "face " << face;
        // Texel (0, 0) of level 1 is the rounded mean of the 2 x 2 block at the corner of level 0.
        const uint8_t* top = original.data(face, 0);
        for (int c = 0; c < 4; ++c) {
            const unsigned sum = top[c] + top[4 + c] + top[16 + c] + top[20 + c];
            EXPECT_EQ(image.data(face, 1)[c], (2 * sum + 4) / 8) << "face " << face << " channel " << c;
        }
    }
}

TEST(MipChain, CutChainKeepsItsFirstLevels) {
    Image full = smallCube();
    ASSERT_TRUE(extendMipChain(full, 3));
    Image image = full;
    truncateMipChain(image, 2);
    expectSameDescription(image, full, 2);
    for (int face = 0; face < 6; ++face)
        for (int mip = 0; mip < 2; ++mip)
            EXPECT_EQ(levelBytes(image, face, mip), levelBytes(full, face, mip)) << "face " << face << " level " << mip;
}
