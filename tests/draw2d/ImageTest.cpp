// Images: loading and promotion, the quads their draws give, pixels and the 3D quad table.
#include <gtest/gtest.h>

#include <vector>

#include "draw2d/Draw2DFakes.h"
#include "draw2d/Image.h"

namespace Tolm::Test {
namespace {

using ImageTest = Draw2DTest;

// A loaded image of the given picture size, its file written into the test's folder.
void loadPicture(Draw2DTest& test, const std::string& folder, Image& image, int width, int height,
                 const std::vector<uint32_t>& pixels = {}) {
    std::vector<uint32_t> argb = pixels;
    // A short or empty pixel list is filled up with opaque grey, so a test names only the pixels
    // it checks; a list longer than width * height would be cut.
    argb.resize(static_cast<size_t>(width * height), 0xFF808080u);
    writeBytes(folder + "picture.png", pngOf(width, height, argb));
    // A failed ASSERT here returns from this helper only, and the calling test runs on with an
    // image that is not loaded. On success the texture is still pending until the image is first
    // polled.
    ASSERT_TRUE(image.load((folder + "picture.png").c_str(), 12));
    (void)test;
}

// The texture is larger than the picture, so the default coordinates must stop at the picture's
// edge: 640 / 1024 = 0.625 across and 480 / 512 = 0.9375 down. Coordinates up to 1 would show the
// unused part of the texture.
TEST_F(ImageTest, DefaultCoordinatesCoverThePictureInsideItsTexture) {
    render_.textureWidth = 1024;
    render_.textureHeight = 512;
    Image image;
    loadPicture(*this, folder(), image, 640, 480);
    image.drawRect(-0.5f, -0.25f, 1.0f, 0.5f, 1, 1, 1, 1, 0.0f, nullptr, 3);
    ASSERT_EQ(queue_.quads2D.size(), 1u);
    const Quad2DRecord& quad = queue_.quads2D[0];
    const float expectedUv[4][2] = {{0, 0}, {0.625f, 0}, {0.625f, 0.9375f}, {0, 0.9375f}};
    const float expectedView[4][2] = {{-0.5f, -0.25f}, {0.5f, -0.25f}, {0.5f, 0.25f}, {-0.5f, 0.25f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.texCoords[i][0], expectedUv[i][0]) << i;
        EXPECT_FLOAT_EQ(quad.texCoords[i][1], expectedUv[i][1]) << i;
        float view[2];
        // The queued corners are not in view units, so they are turned back before they are
        // compared with the rectangle; the round trip is why these checks use a tolerance.
        toView(quad.corners[i], view);
        EXPECT_NEAR(view[0], expectedView[i][0], 1e-5f) << i;
        EXPECT_NEAR(view[1], expectedView[i][1], 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ(quad.z, -1.0f);
    EXPECT_EQ(quad.flags, 3);
    EXPECT_EQ(quad.texture, image.texture());
}

// The cut-off lies just below zero: alpha -0.01 queues no quad, while alpha 0 still queues one
// whose corners carry that zero.
TEST_F(ImageTest, NegativeAlphaDrawsNothingAndZeroAlphaATransparentQuad) {
    Image image;
    loadPicture(*this, folder(), image, 4, 4);
    image.drawRect(0, 0, 1, 1, 1, 1, 1, -0.01f, 0.0f, nullptr, 0);
    EXPECT_TRUE(queue_.quads2D.empty());
    image.drawRect(0, 0, 1, 1, 1, 1, 1, 0.0f, 0.0f, nullptr, 0);
    ASSERT_EQ(queue_.quads2D.size(), 1u);
    EXPECT_EQ(queue_.quads2D[0].colours[2][3], 0.0f);
}

// The 2 x 1 rectangle has its centre at (1, 0.5). A quarter turn takes an offset (x, y) from there
// to (-y, x), so the corner (0, 0), at offset (-1, -0.5), moves to offset (0.5, -1) and lands on
// (1.5, -0.5).
TEST_F(ImageTest, RotationTurnsCornersAboutTheCentre) {
    Image image;
    loadPicture(*this, folder(), image, 4, 4);
    image.drawRect(0, 0, 2, 1, 1, 1, 1, 1, 90.0f, nullptr, 0);
    ASSERT_EQ(queue_.quads2D.size(), 1u);
    const float expected[4][2] = {{1.5f, -0.5f}, {1.5f, 1.5f}, {0.5f, 1.5f}, {0.5f, -0.5f}};
    for (int i = 0; i < 4; ++i) {
        float view[2];
        toView(queue_.quads2D[0].corners[i], view);
        EXPECT_NEAR(view[0], expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(view[1], expected[i][1], 1e-5f) << i;
    }
}

// The second rectangle is x, y, width and height as fractions of the picture, not of the texture.
// A 4 pixel picture in an 8 texel texture halves them: x from 0.5 to 1 becomes 0.25 to 0.5, and y
// from 0.25 to 0.75 becomes 0.125 to 0.375.
TEST_F(ImageTest, SubRectMapsPictureUnitsIntoTheTexture) {
    render_.textureWidth = 8;
    render_.textureHeight = 8;
    Image image;
    loadPicture(*this, folder(), image, 4, 4);
    image.drawSubRect({0, 0, 1, 1}, {0.5f, 0.25f, 0.5f, 0.5f}, 1, 1, 1, 1, 0);
    ASSERT_EQ(queue_.quads2D.size(), 1u);
    EXPECT_FLOAT_EQ(queue_.quads2D[0].texCoords[0][0], 0.25f);
    EXPECT_FLOAT_EQ(queue_.quads2D[0].texCoords[0][1], 0.125f);
    EXPECT_FLOAT_EQ(queue_.quads2D[0].texCoords[2][0], 0.5f);
    EXPECT_FLOAT_EQ(queue_.quads2D[0].texCoords[2][1], 0.375f);
}

// The colour-record form: the texture part maps like drawSubRect and the record's colour tints
// every corner (the HUD draws player-coloured bars that fill part of their rectangle).
TEST_F(ImageTest, ColourRecordDrawsItsTexturePartInItsColour) {
    render_.textureWidth = 8;
    render_.textureHeight = 8;
    Image image;
    loadPicture(*this, folder(), image, 4, 4);
    // The alpha is an argument of its own, as the record holds only red, green and blue. The part
    // covers half the picture's width and all its height, which gives u = 0.5 * 4 / 8 = 0.25 and v
    // = 1 * 4 / 8 = 0.5.
    image.drawInRect(ImageColourRect{{-0.5f, 0.0f, 0.5f, 0.25f}, 0.2f, 0.4f, 0.6f}, {0.0f, 0.0f, 0.5f, 1.0f}, 0.75f,
                     1);
    ASSERT_EQ(queue_.quads2D.size(), 1u);
    const Quad2DRecord& quad = queue_.quads2D[0];
    EXPECT_FLOAT_EQ(quad.texCoords[1][0], 0.25f);
    EXPECT_FLOAT_EQ(quad.texCoords[2][1], 0.5f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.colours[i][0], 0.2f) << i;
        EXPECT_FLOAT_EQ(quad.colours[i][1], 0.4f) << i;
        EXPECT_FLOAT_EQ(quad.colours[i][2], 0.6f) << i;
        EXPECT_FLOAT_EQ(quad.colours[i][3], 0.75f) << i;
    }
    float view[2];
    toView(quad.corners[2], view);
    EXPECT_NEAR(view[0], 0.0f, 1e-5f);
    EXPECT_NEAR(view[1], 0.25f, 1e-5f);
    EXPECT_EQ(quad.flags, 1);
}

// An empty image answers 0 too, and so does a transparent black pixel, so a 0 does not tell a
// caller whether the position was inside the picture.
TEST_F(ImageTest, PixelsOutsideThePictureAreZero) {
    Image image;
    EXPECT_EQ(image.getPixel(0, 0), 0u);
    loadPicture(*this, folder(), image, 3, 2, {0xFF112233u, 0, 0xFF445566u});
    EXPECT_EQ(image.getPixel(0, 0), 0xFF112233u);
    EXPECT_EQ(image.getPixel(2, 0), 0xFF445566u);
    // The first column and the first row past the edge are tried, x = 3 and y = 2, since an
    // off-by-one bound would show there.
    EXPECT_EQ(image.getPixel(image.width(), 0), 0u);
    EXPECT_EQ(image.getPixel(0, 2), 0u);
    EXPECT_EQ(image.getPixel(-1, 0), 0u);
}

TEST_F(ImageTest, AskingTheWidthPromotesAPendingTexture) {
    Image image;
    EXPECT_EQ(image.width(), 0);
    loadPicture(*this, folder(), image, 5, 3);
    // This must come before the width is asked: texture() only reports what is already promoted,
    // while width() polls the pending texture and promotes it.
    EXPECT_EQ(image.texture(), nullptr);
    EXPECT_EQ(image.width(), 5);
    EXPECT_NE(image.texture(), nullptr);
    EXPECT_EQ(image.height(), 3);
}

// The bit 2 is put in with OR. 14 and 2 already hold it, and adding would carry: 14 + 2 gives 16,
// where 14 | 2 stays 14.
TEST_F(ImageTest, LoadAsksForACpuReadableTextureWithoutCarrying) {
    const std::string dir = folder();
    writeBytes(dir + "p.png", pngOf(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu)));
    Image image;
    for (const int flags : {12, 8, 14, 2}) {
        ASSERT_TRUE(image.load((dir + "p.png").c_str(), flags));
        EXPECT_EQ(render_.lastFlags.load(), flags | 2) << flags;
    }
}

// One file does not exist and the other exists but cannot be decoded. Both loads return false, and
// drawing the image afterwards is allowed and queues nothing.
TEST_F(ImageTest, FailedLoadsLeaveTheImageEmpty) {
    const std::string dir = folder();
    writeText(dir + "broken.png", "not a picture");
    Image image;
    EXPECT_FALSE(image.load((dir + "missing.png").c_str(), 12));
    EXPECT_FALSE(image.load((dir + "broken.png").c_str(), 12));
    EXPECT_FALSE(image.isReady());
    image.drawRect(0, 0, 1, 1, 1, 1, 1, 1, 0, nullptr, 0);
    EXPECT_TRUE(queue_.quads2D.empty());
}

TEST_F(ImageTest, ReleaseAndReloadFreeTheOldTexture) {
    // The count of live textures is shared by the whole program, so the checks are made against
    // its value at the start and not against zero.
    const int before = FakeTexture::alive.load();
    {
        Image image;
        loadPicture(*this, folder(), image, 2, 2);
        EXPECT_EQ(FakeTexture::alive.load(), before + 1);
        loadPicture(*this, folder(), image, 2, 2);  // pending replaced before promotion
        EXPECT_EQ(FakeTexture::alive.load(), before + 1);
        EXPECT_TRUE(image.isReady());
        image.release();
        EXPECT_EQ(FakeTexture::alive.load(), before);
        EXPECT_EQ(image.width(), 0);
        // A released image can be used again. A created texture is ready without a load, and
        // leaving the block frees it along with the image.
        EXPECT_TRUE(image.create(16, 8, 21, 0));
        EXPECT_EQ(render_.lastFlags.load(), 1);
        EXPECT_TRUE(image.isReady());
        EXPECT_EQ(image.textureWidth(), 16);
    }
    EXPECT_EQ(FakeTexture::alive.load(), before);
}

// Quad kinds and the flags they select; blend modes pass through.
TEST_F(ImageTest, Quad3DKindSelectsTheQuadFlags) {
    // With an 8 x 4 texture the 4 x 4 picture fills half the width and the full height, so u ends
    // at 0.5 and v at 1.
    render_.textureWidth = 8;
    render_.textureHeight = 4;
    Image image;
    loadPicture(*this, folder(), image, 4, 4);
    const Vec3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const float colour[4] = {1, 0.5f, 0.25f, 1};
    const int expected[6] = {0, 2, 11, 11, 4, 1};
    for (int kind = 0; kind < 6; ++kind) {
        // Without the reset, record 0 would stay that of kind 0 for every later kind.
        queue_.reset();
        image.drawQuad3D(kind % 7, corners, colour, kind);
        ASSERT_EQ(queue_.quads3D.size(), 1u) << kind;
        EXPECT_EQ(queue_.quads3D[0].quadFlags, expected[kind]) << kind;
        EXPECT_EQ(queue_.quads3D[0].blendMode, kind % 7);
    }
    // This is the quad of the last pass, kind 5. Its first corner takes the picture's far corner
    // (0.5, 1), and the third takes the origin.
    const Quad3DRecord& quad = queue_.quads3D[0];
    const float uv[4][2] = {{0.5f, 1}, {0.5f, 0}, {0, 0}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.texCoords[i][0], uv[i][0]) << i;
        EXPECT_FLOAT_EQ(quad.texCoords[i][1], uv[i][1]) << i;
        EXPECT_FLOAT_EQ(quad.colours[i][1], 0.5f);
    }
}

// Each case breaks one rule alone: kinds end at 5, blend mode 7 is too high, and negative values
// are refused. Unlike drawRect, an alpha of exactly 0 queues nothing here.
TEST_F(ImageTest, Quad3DOutOfRangeOrInvisibleDrawsNothing) {
    Image image;
    loadPicture(*this, folder(), image, 4, 4);
    const Vec3 corners[4] = {};
    const float visible[4] = {1, 1, 1, 1};
    const float invisible[4] = {1, 1, 1, 0};
    const struct {
        int blend;
        int kind;
        const float* colour;
    } cases[] = {{0, 6, visible}, {0, -1, visible}, {7, 0, visible}, {-1, 0, visible}, {0, 0, invisible}};
    for (const auto& c : cases) image.drawQuad3D(c.blend, corners, c.colour, c.kind);
    EXPECT_TRUE(queue_.quads3D.empty());
    Image empty;
    empty.drawQuad3D(0, corners, visible, 0);
    EXPECT_TRUE(queue_.quads3D.empty());
}

// With a null pointer the array makes the images itself; with a pointer it refers to the caller's,
// as the equal addresses show, so those must outlive its use of them. Each assign replaces the one
// before.
TEST(ImageArrayTest, OwnsItsOwnImagesAndBorrowsOthers) {
    Image external[3];
    ImageArray array;
    array.assign(nullptr, 4);
    EXPECT_EQ(array.size(), 4);
    array.assign(external, 3);
    EXPECT_EQ(array.size(), 3);
    EXPECT_EQ(&array[1], &external[1]);
    array.assign(nullptr, 0);
    EXPECT_EQ(array.size(), 0);
}

}  // namespace
}  // namespace Tolm::Test
