// Particle quads reach the frame as 3D quads of their image.
#include <gtest/gtest.h>

#include "draw2d/Draw2DFakes.h"
#include "draw2d/Image.h"
#include "game/particles/ParticleImageSink.h"

namespace Tolm::Test {
namespace {

using ParticleImageSinkTest = Draw2DTest;

// Two quads go in and one record comes out, as a quad without an image is dropped. Blend mode and
// corners pass through unchanged, and kind 4 gives quad flags 4 as in the image's own table.
TEST_F(ParticleImageSinkTest, QuadsBecomeImageQuadsOfTheFrame) {
    const std::string dir = folder();
    writeBytes(dir + "spark.png", pngOf(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu)));
    Image image;
    ASSERT_TRUE(image.load((dir + "spark.png").c_str(), 12));
    ParticleQuad quad;
    quad.image = &image;
    quad.blendMode = 3;
    quad.corners[2] = {1, 2, 3};
    // The alpha is set above zero because an image draws no 3D quad at alpha 0.
    quad.colour[3] = 0.5f;
    quad.quadKind = 4;
    ParticleImageSink sink;
    sink.drawQuad(quad);
    quad.image = nullptr;
    sink.drawQuad(quad);
    ASSERT_EQ(queue_.quads3D.size(), 1u);
    EXPECT_EQ(queue_.quads3D[0].blendMode, 3);
    EXPECT_EQ(queue_.quads3D[0].quadFlags, 4);
    EXPECT_EQ(queue_.quads3D[0].corners[2].y, 2.0f);
    EXPECT_EQ(queue_.quads3D[0].texture, image.texture());
}

}  // namespace
}  // namespace Tolm::Test
