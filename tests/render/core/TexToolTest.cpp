// The default textures and recipes of tolm-tex: what the shaders rely on in their content.
#include <gtest/gtest.h>

#include <cmath>

#include "DefaultTextures.h"
#include "Recipe.h"

using namespace Tolm_render;

TEST(TexTool, CubeIndirectionPointsEachFaceAtItsAtlasCell) {
    const int edge = 8;
    const Image cube = TolmTex::makeCubeIndirection(edge);
    ASSERT_EQ(cube.faces, 6);
    ASSERT_EQ(cube.format, Format::G16R16);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // The four texels round the face centre average to the centre of cell (face / 2, face % 2).
        double u = 0, v = 0;
        for (int t = edge / 2 - 1; t <= edge / 2; ++t)
            for (int s = edge / 2 - 1; s <= edge / 2; ++s) {
                const uint8_t* p = cube.data(face, 0) + (t * edge + s) * 4;
                u += (p[0] | p[1] << 8) / 65535.0 / 4;
                v += (p[2] | p[3] << 8) / 65535.0 / 4;
            }
        EXPECT_NEAR(u, (face / 2 + 0.5) / 3.0, 1e-3);
        EXPECT_NEAR(v, (face % 2 + 0.5) / 2.0, 1e-3);
        // The shadow views take x from minus their right axis, so they see each face mirrored:
        // moving right on the cube face moves left in the atlas cell; down still moves down.
        const uint8_t* left = cube.data(face, 0) + (edge / 2 * edge) * 4;
        const uint8_t* right = left + (edge - 1) * 4;
        const uint8_t* top = cube.data(face, 0) + (edge / 2) * 4;
        const uint8_t* bottom = top + (edge - 1) * edge * 4;
        EXPECT_GT(left[0] | left[1] << 8, right[0] | right[1] << 8);
        EXPECT_LT(top[2] | top[3] << 8, bottom[2] | bottom[3] << 8);
    }
}

TEST(TexTool, RandomTexturesAreUnitAndRepeatable) {
    const Image vectors = TolmTex::makeRandomVectors(16, 2);
    EXPECT_EQ(vectors.bytes, TolmTex::makeRandomVectors(16, 2).bytes);
    EXPECT_NE(vectors.bytes, TolmTex::makeRandomVectors(16, 3).bytes);
    const Image rotations = TolmTex::makeShadowRotations(16, 1);
    for (int i = 0; i < 256; ++i) {
        auto unit = [](uint8_t b) { return (b - 127.5) / 127.5; };
        const uint8_t* p = vectors.bytes.data() + i * 4;
        EXPECT_NEAR(std::hypot(unit(p[2]), unit(p[1]), unit(p[0])), 1.0, 0.02) << i;
        const uint8_t* r = rotations.bytes.data() + i * 4;
        // R = cos, G = sin, B = -sin, A = cos
        EXPECT_NEAR(std::hypot(unit(r[2]), unit(r[1])), 1.0, 0.02) << i;
        EXPECT_NEAR(unit(r[0]), -unit(r[1]), 0.01) << i;
        EXPECT_EQ(r[3], r[2]) << i;
    }
}

TEST(TexTool, RecipesBuildPicturesAndNameTheBadLine) {
    Image image;
    std::string error;
    ASSERT_TRUE(TolmTex::buildRecipe("# a comment\nsize 4 2\nformat X8R8G8B8\nfill #102030\nrect 2 0 2 2 #FF000080\n", image,
                                     error))
        << error;
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.format, Format::X8R8G8B8);
    EXPECT_EQ(image.bytes[0], 0x30);
    EXPECT_EQ(image.bytes[2], 0x10);
    EXPECT_EQ(image.bytes[3], 0xFF);  // no alpha kept in X8R8G8B8
    EXPECT_EQ(image.bytes[2 * 4 + 2], 0xFF);

    // A radial falloff: the first colour inside, the second at the corners, growing between.
    ASSERT_TRUE(TolmTex::buildRecipe("size 8 8\nradial 0.3 1.2 #00000000 #000000C0\n", image, error)) << error;
    auto alphaAt = [&](int x, int y) { return image.bytes[static_cast<size_t>(y * 8 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(3, 3), 0);
    EXPECT_EQ(alphaAt(0, 0), 0xC0);
    EXPECT_GT(alphaAt(0, 3), alphaAt(1, 3));
    EXPECT_GT(alphaAt(1, 3), alphaAt(2, 3));

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"size 4 4\nradial 0.5 0.5 #000000 #FFFFFF\n", "line 2: radial needs INNER OUTER (0 <= INNER < OUTER) COLOUR COLOUR"},
        {"fill #FFFFFF\n", "line 1: 'size' must come first"},
        {"size 4 4\nfill #GG0000\n", "line 2: fill needs a colour"},
        {"size 0 4\n", "line 1: size needs W H from 1 to 4096"},
        {"size 4 4\n\nswirl 3\n", "line 3: unknown instruction 'swirl'"},
        {"size 4 4\nformat RGB\n", "line 2: unknown format 'RGB'"},
        {"size 4 4\ngrain 3\n", "line 2: grain needs SEED AMOUNT (0..255)"},
        {"", "line 0: no 'size'"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(TolmTex::buildRecipe(b.text, image, error)) << b.text;
        EXPECT_EQ(error, b.message);
    }
}

// Grain shades a grey picture with greys: each pixel's three channels move by the same amount,
// where noise moves each on its own and tints the pixels.
TEST(TexTool, GrainKeepsAGreyPictureGreyWhereNoiseTintsIt) {
    const struct {
        const char* word;
        bool grey;
    } cases[] = {{"grain", true}, {"noise", false}};
    for (const auto& c : cases) {
        Image image;
        std::string error;
        ASSERT_TRUE(TolmTex::buildRecipe(std::string("size 16 16\nfill #808080\n") + c.word + " 23 18\n", image, error))
            << error;
        int tinted = 0, shaded = 0;
        for (size_t i = 0; i < image.bytes.size(); i += 4) {
            const uint8_t b = image.bytes[i], g = image.bytes[i + 1], r = image.bytes[i + 2];
            tinted += r != g || g != b ? 1 : 0;
            shaded += g != 0x80 ? 1 : 0;
        }
        EXPECT_EQ(tinted == 0, c.grey) << c.word << ": " << tinted << " of 256 pixels tinted";
        EXPECT_GT(shaded, 128) << c.word << " left the picture nearly flat";
    }
}

// A rectangle as wide or as far off as an int allows covers what it reaches of the picture, and
// nothing when it starts or ends outside it: its far edge is never wrapped round.
TEST(TexTool, RectanglesAtTheEndsOfTheIntRangeFillWhatTheyReach) {
    const struct {
        const char* rect;
        bool cornerFilled;  // pixel (3, 3) of the 4 x 4 picture
        bool originFilled;  // pixel (0, 0)
    } cases[] = {
        {"rect 1 1 2147483647 2147483647", true, false},
        {"rect -2147483648 -2147483648 2147483647 2147483647", false, false},
        {"rect -5 -5 2147483647 2147483647", true, true},
        {"rect 2147483647 2147483647 2147483647 2147483647", false, false},
    };
    for (const auto& c : cases) {
        Image image;
        std::string error;
        ASSERT_TRUE(TolmTex::buildRecipe(std::string("size 4 4\nfill #000000\n") + c.rect + " #FF0000\n", image, error))
            << error;
        EXPECT_EQ(image.bytes[(3 * 4 + 3) * 4 + 2] == 0xFF, c.cornerFilled) << c.rect;
        EXPECT_EQ(image.bytes[2] == 0xFF, c.originFilled) << c.rect;
    }
}
