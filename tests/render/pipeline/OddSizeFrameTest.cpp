// Destinations whose halves round to 0 (1 pixel wide or high) or that are odd: the frame still
// lights its scene by the ambient colour, and no pass falls back onto a target of an earlier
// pass when its own half-size target would have had no pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FrameFixture.h"
#include "render/RenderTexture.h"

namespace Tolm_render::Test {
namespace {

constexpr float kPlaneAmbient[3] = {0.5f, 0.25f, 1.0f};

int lit(int c) {
    const double stored = std::round(kPlaneAmbient[c] * 255.0) / 255.0;
    return hdrToLdr(stored * kPlaneAmbient[c]);
}

class OddSizeFrameTest : public FrameTest {
protected:
    // A white plane over the whole view, lit by the ambient buffer alone (cleared to the ambient
    // colour, and multiplied by it), into a destination of that size.
    std::vector<uint32_t> drawAmbientPlane(int32_t width, int32_t height) {
        RenderTexture* small = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, width, height, "odd");
        EXPECT_NE(small, nullptr);
        if (small == nullptr) return {};
        textures_.push_back(small);
        std::swap(destination_, textures_.back());
        queue_->reset();
        for (int c = 0; c < 3; ++c) queue_->settings().ambient[c] = kPlaneAmbient[c];
        queue_->settings().ambientPass = 1;
        identityCamera();
        addPlane(-1.0f, -1.0f, 1.0f, 1.0f, 0.0f, makeMaterial(texture({0xFFFFFFFF}, 1, 1)));
        std::vector<uint32_t> pixels = drawFrame(width, height);
        std::swap(destination_, textures_.back());
        return pixels;
    }
};

TEST_F(OddSizeFrameTest, AmbientLightsEveryPixelWhateverTheSize) {
    struct Size {
        int32_t width, height;
    };
    for (const Size size : {Size{1, 6}, Size{6, 1}, Size{1, 1}, Size{3, 5}, Size{7, 3}}) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        const std::vector<uint32_t> pixels = drawAmbientPlane(size.width, size.height);
        (void)savePicture("OddSize_" + name, pixels, size.width, size.height);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(size.width * size.height)) << name;
        for (size_t i = 0; i < pixels.size(); ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(static_cast<int>(pixels[i] >> (16 - 8 * c) & 0xFF), lit(c), 2)
                    << name << ", pixel " << i << ", channel " << c;
        FrameTargets* targets = framePipeline->targets();
        ASSERT_NE(targets, nullptr);
        EXPECT_NE(targets->ambient->surface(), nullptr) << name << ": no ambient buffer";
        EXPECT_NE(targets->downsampledDepth->surface(), nullptr) << name << ": no half-size depth";
    }
}

}  // namespace
}  // namespace Tolm_render::Test
