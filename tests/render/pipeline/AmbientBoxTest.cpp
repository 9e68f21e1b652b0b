// An ambient box over half a cube: the ambient buffer takes the box's colour only where the
// scene lies inside the box, and the cube's face is lit by that colour there and by the frame's
// ambient colour elsewhere. The box is the build's ambient-box material.
#include <gtest/gtest.h>

#include <cmath>

#include "FrameFixture.h"
#include "render/shaders/NamePool.h"

namespace Tolm_render::Test {
namespace {

constexpr float kAmbient[3] = {0.6f, 0.4f, 0.2f};
constexpr float kBox[3] = {0.2f, 1.0f, 0.6f};

int channel(uint32_t argb, int c) { return static_cast<int>(argb >> (16 - 8 * c) & 0xFF); }

class AmbientBoxTest : public FrameTest {
protected:
    Material* boxMaterial() {
        MaterialDesc desc;
        desc.properties = {{"shader", "mat_AmbientBox.fx"}, {"name", "box"}};
        MaterialParam color;
        color.name = internName("BoxColor");
        color.type = MaterialParam::kFloat4;
        for (int c = 0; c < 3; ++c) color.vector[c] = kBox[c];
        color.vector[3] = 1.0f;
        desc.params = {color};
        return makeMaterial(desc);
    }

    // The queue's ambient colour (the box turns the ambient pass on by itself) and a white cube
    // whose front face spans pixels 114..142 x 58..86; the box covers its right half (x > 0),
    // reaching above, below and behind it, with the camera outside.
    void drawCubeWithBox(bool withBox) {
        perspectiveCamera();
        for (int c = 0; c < 3; ++c) queue_->settings().ambient[c] = kAmbient[c];
        if (!withBox) queue_->settings().ambientPass = 1;
        addCube(0.0f, 0.0f, -6.0f, makeMaterial(texture({0xFFFFFFFF}, 1, 1)));
        if (withBox) {
            worlds_.emplace_back(1, 0, 0, 1, 0, 1.5f, 0, 0, 0, 0, 1.5f, -6.0f);
            queue_->addMesh(&worlds_.back(), cube_.get(), 0, boxMaterial(), nullptr, 1, 1, 1, 1, nullptr, 0);
        }
        pixels_ = drawFrame();
        buffer_ = readTarget(framePipeline->targets()->ambient);
    }

    // Lit by the ambient buffer alone: the buffer's colour x the frame's ambient colour.
    void expectLitBy(uint32_t argb, const float buffer[3], const char* what) {
        for (int c = 0; c < 3; ++c) {
            const double stored = std::round(buffer[c] * 255.0) / 255.0;
            EXPECT_NEAR(channel(argb, c), hdrToLdr(stored * kAmbient[c]), 2) << what << ", channel " << c;
        }
    }
    void expectBuffer(uint32_t argb, const float color[3], const char* what) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(channel(argb, c), std::lround(color[c] * 255.0f), 1) << what << ", channel " << c;
    }
    uint32_t framePixel(int x, int y) const { return pixels_[static_cast<size_t>(y * kWidth + x)]; }
    uint32_t ambientPixel(int x, int y) const { return buffer_[static_cast<size_t>(y * (kWidth / 2) + x)]; }

    std::vector<uint32_t> pixels_, buffer_;
};

TEST_F(AmbientBoxTest, BoxTintsOnlyTheSceneInsideIt) {
    drawCubeWithBox(true);
    (void)savePicture("AmbientBox_frame", pixels_, kWidth, kHeight);
    (void)savePicture("AmbientBox_ambientBuffer", buffer_, kWidth / 2, kHeight / 2);
    ASSERT_EQ(framePipeline->bucket(kBucketAmbientBox).size(), 1u);
    ASSERT_EQ(framePipeline->bucket(kBucketSolid).size(), 1u) << "the box is not drawn as scene";

    // The frame: the cube's left half in the frame's ambient colour, its right half in the box's.
    expectLitBy(framePixel(120, 66), kAmbient, "left half of the face");
    expectLitBy(framePixel(120, 80), kAmbient, "left half of the face, lower");
    expectLitBy(framePixel(136, 66), kBox, "right half of the face");
    expectLitBy(framePixel(136, 80), kBox, "right half of the face, lower");
    // The buffer (half size): the box over the background and over nothing but its own faces
    // leaves the ambient colour.
    expectBuffer(ambientPixel(60, 36), kAmbient, "buffer behind the left half");
    expectBuffer(ambientPixel(68, 36), kBox, "buffer behind the right half");
    expectBuffer(ambientPixel(76, 36), kAmbient, "box over the background, beside the cube");
    expectBuffer(ambientPixel(68, 26), kAmbient, "box over the background, above the cube");
    expectBuffer(ambientPixel(20, 10), kAmbient, "far from the box");
}

TEST_F(AmbientBoxTest, WithoutTheBoxTheWholeFaceTakesTheAmbientColour) {
    drawCubeWithBox(false);
    for (int x : {120, 136}) expectLitBy(framePixel(x, 72), kAmbient, "face");
    expectBuffer(ambientPixel(68, 36), kAmbient, "buffer");
}

}  // namespace
}  // namespace Tolm_render::Test
