// One whole frame through the pipeline, read back: a solid cube, an alpha-tested plane with a
// hole, an additive particle, a 2D quad and ambient light set by an effect's frame-start hook,
// with no lights. Each part is checked against the CPU's arithmetic, and the whole picture
// against a stored one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "FrameFixture.h"

namespace Tolm_render::Test {
namespace {

// A colour component as an 8-bit value read back as a float.
double q(double value) { return std::floor(value * 255.0) / 255.0; }

int channel(uint32_t argb, int shift) { return static_cast<int>(argb >> shift & 0xFF); }

void expectColor(uint32_t argb, int r, int g, int b, int tolerance, const char* what) {
    EXPECT_NEAR(channel(argb, 16), r, tolerance) << what;
    EXPECT_NEAR(channel(argb, 8), g, tolerance) << what;
    EXPECT_NEAR(channel(argb, 0), b, tolerance) << what;
}

constexpr double kClear[3] = {0.1, 0.2, 0.3};
constexpr double kAmbient[3] = {0.6, 0.4, 0.2};

class FrameGoldenTest : public FrameTest {
protected:
    uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[static_cast<size_t>(y * kWidth + x)]; }
    // Lit only by the ambient buffer: diffuse x the stored ambient colour x the ambient vector.
    void expectAmbientLit(uint32_t argb, double diffuse, const char* what) {
        int expected[3];
        for (int c = 0; c < 3; ++c) expected[c] = hdrToLdr(diffuse * q(kAmbient[c]) * kAmbient[c]);
        expectColor(argb, expected[0], expected[1], expected[2], 2, what);
    }
    void expectClear(uint32_t argb, const char* what) {
        expectColor(argb, hdrToLdr(q(kClear[0])), hdrToLdr(q(kClear[1])), hdrToLdr(q(kClear[2])), 2, what);
    }
};

TEST_F(FrameGoldenTest, SceneOfEveryBucketKind) {
    perspectiveCamera();
    queue_->setClearColor(static_cast<float>(kClear[0]), static_cast<float>(kClear[1]), static_cast<float>(kClear[2]), 1);
    HookEffect ambient;
    ambient.onBegin = [](RenderQueue& queue, FrameTargets&) {
        for (int c = 0; c < 3; ++c) queue.settings().ambient[c] = static_cast<float>(kAmbient[c]);
        queue.settings().ambientPass = 1;
    };
    queue_->addEffect(&ambient);

    RenderTexture* grey = texture({0xFF808080}, 1, 1);
    RenderTexture* white = texture({0xFFFFFFFF}, 1, 1);
    RenderTexture* holed = texture({0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, 2, 2);
    addCube(-1.5f, 0.0f, -6.0f, makeMaterial(grey));
    Material* alphaTested = makeMaterial(holed, {{"alphatest", "0.5"}});
    ASSERT_EQ(alphaTested->drawClass(), kClassAlphaTest);
    addPlane(1.0f, -1.0f, 3.0f, 1.0f, -6.0f, alphaTested);
    BillboardDesc particle{{0.5f, 0.1f, 0.1f, 1.0f}, {0.0f, 1.5f, -5.0f}, {0, 0, 1, 1}, 1.0f, 0.0f, 1.0f, 1.0f};
    queue_->addBillboard(white, 2, 0, &particle);
    const float corners[4][2] = {{0.8f, 0.8f}, {0.95f, 0.8f}, {0.95f, 0.95f}, {0.8f, 0.95f}};
    const float uv[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
    const float green[4][4] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
    queue_->addQuad2DEx(corners, 0.5f, uv, green, white, nullptr, 0);

    const std::vector<uint32_t> pixels = drawFrame();
    const std::string path = savePicture("FrameGolden_scene", pixels, kWidth, kHeight);
    ASSERT_EQ(framePipeline->bucket(kBucketSolid).size(), 1u);
    ASSERT_EQ(framePipeline->bucket(kBucketAlphaTest).size(), 1u);
    ASSERT_EQ(framePipeline->quadBucket(kQuadBucketBlended).size(), 1u);

    expectAmbientLit(at(pixels, 106, 72), 128.0 / 255.0, "cube face");
    expectClear(at(pixels, 128, 135), "background");
    expectClear(at(pixels, 146, 66), "hole of the alpha-tested plane");
    expectAmbientLit(at(pixels, 158, 78), 1.0, "solid part of the alpha-tested plane");
    expectColor(at(pixels, 128, 50), hdrToLdr(q(kClear[0]) + q(0.5)), hdrToLdr(q(kClear[1]) + q(0.1)),
                hdrToLdr(q(kClear[2]) + q(0.1)), 2, "particle added to the background");
    EXPECT_EQ(at(pixels, 224, 126) & 0xFFFFFFu, 0x00FF00u) << "2D quad";

    // The stored picture: within 4 per channel everywhere.
    const std::filesystem::path golden = std::filesystem::path(TOLM_PIPELINE_TEST_DATA) / "frame_golden.png";
    const int worst = worstChannelDifference(golden.string(), pixels, kWidth, kHeight);
    ASSERT_GE(worst, 0) << "cannot compare with " << golden << "; the frame is at " << path;
    EXPECT_LE(worst, 4) << "against " << golden;
}

}  // namespace
}  // namespace Tolm_render::Test
