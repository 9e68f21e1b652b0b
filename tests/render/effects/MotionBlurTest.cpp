// The two motion blurs: the accumulation's weight over time, its fresh starts, and the
// reprojection blur of a turning camera over a checkerboard wall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AmbientHook.h"
#include "FrameFixture.h"
#include "render/RenderTarget.h"
#include "render/RenderTexture.h"
#include "render/effects/FXMotionBlurs.h"
#include "render/pipeline/FrameTargets.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

uint64_t fakeNow = 0;
uint64_t fakeClock() { return fakeNow; }

int channel(uint32_t argb, int shift) { return static_cast<int>(argb >> shift & 0xFF); }

class MotionBlurTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        if (HasFatalFailure()) return;
        fakeNow = 1'000'000;
        targets_.hdrColor = new RenderTarget(kSize, kSize, Gpu::Format::A8R8G8B8, "HDR color", 0);
        targets_.width = targets_.height = kSize;
        queue_ = std::make_unique<RenderQueue>(16, false);
    }
    void TearDown() override {
        dx9Context->unbindAll();
        targets_.release();
        queue_.reset();
        PipelineTest::TearDown();
    }

    // Fills the frame with a grey, advances the clock by dt seconds, runs the effect and
    // returns the frame's red channel at its centre (0..1).
    float frame(FXMotionBlur& effect, uint32_t grey, double dt) {
        dx9Context->setRenderTargets(nullptr, targets_.hdrColor->surface(), nullptr, nullptr, nullptr, false);
        dx9Context->clear(true, false, false, 0xFF000000u | grey << 16 | grey << 8 | grey, 1.0f, 0);
        fakeNow += static_cast<uint64_t>(std::llround(dt * 1e6));
        effect.postProcess(*queue_, targets_);
        const std::vector<uint32_t> pixels = readSurface(targets_.hdrColor->surface());
        return static_cast<float>(channel(pixels[static_cast<std::size_t>(kSize / 2 * kSize + kSize / 2)], 16)) / 255.0f;
    }

    FrameTargets targets_;
    std::unique_ptr<RenderQueue> queue_;
};

TEST(MotionBlurWeights, HalfTimesAndSkips) {
    EXPECT_FLOAT_EQ(FXMotionBlur::accumulationWeight(0.1f, 0.1f), 0.5f);
    EXPECT_NEAR(FXMotionBlur::accumulationWeight(0.8f, 0.1f), 1.0f / 256.0f, 1e-7f);
    EXPECT_LT(FXMotionBlur::accumulationWeight(0.81f, 0.1f), 1.0f / 256.0f);
    for (float halfTime : {0.0f, -1.0f, NAN}) EXPECT_EQ(FXMotionBlur::accumulationWeight(0.1f, halfTime), 0.0f);
    EXPECT_EQ(FXMotionBlur2::blurFrameTime(0), 0.001f);
    EXPECT_EQ(FXMotionBlur2::blurFrameTime(200), 0.001f);
    EXPECT_FLOAT_EQ(FXMotionBlur2::blurFrameTime(16'667), 0.016667f);
}

TEST_F(MotionBlurTest, AccumulationHalvesEveryHalfTimeAndStartsAfreshAfterASkip) {
    FXMotionBlur blur(&fakeClock);
    EXPECT_EQ(frame(blur, 255, 0.02), 1.0f) << "the first frame passes unchanged";
    EXPECT_NEAR(frame(blur, 0, 0.1), 0.5f, 0.002f) << "white accumulation, black frame, k = 0.5";

    FXMotionBlur skipping(&fakeClock);
    (void)frame(skipping, 255, 0.02);
    EXPECT_EQ(frame(skipping, 0, 0.81), 0.0f) << "a long frame is not blended";
    // The next frame mixes with the skipped black frame, not the white one before it.
    EXPECT_NEAR(frame(skipping, 255, 0.1), 0.5f, 0.002f);

    FXMotionBlur still(&fakeClock);
    still.setValue("half_time", 0, 0, 0, 0);
    (void)frame(still, 255, 0.02);
    EXPECT_EQ(frame(still, 0, 0.02), 0.0f) << "half time 0 keeps nothing";
}

TEST_F(MotionBlurTest, AResizedFrameStartsANewAccumulation) {
    FXMotionBlur blur(&fakeClock);
    (void)frame(blur, 255, 0.02);
    delete targets_.hdrColor;
    targets_.hdrColor = new RenderTarget(32, 16, Gpu::Format::A8R8G8B8, "HDR color", 0);
    dx9Context->setRenderTargets(nullptr, targets_.hdrColor->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, false, false, 0xFF000000u, 1.0f, 0);
    fakeNow += 100'000;
    blur.postProcess(*queue_, targets_);
    EXPECT_TRUE(targetHasSize(blur.accumulation(), 32, 16));
    for (uint32_t pixel : readSurface(targets_.hdrColor->surface())) ASSERT_EQ(pixel & 0xFFFFFF, 0u);
}

TEST_F(MotionBlurTest, ADeviceResetStartsANewAccumulation) {
    // The reset makes the accumulation anew and blank: a white frame after it stays white
    // instead of being mixed half with black.
    FXMotionBlur blur(&fakeClock);
    (void)frame(blur, 255, 0.02);
    ASSERT_TRUE(dx9Context->reset());
    EXPECT_EQ(frame(blur, 255, 0.1), 1.0f);
    EXPECT_NEAR(frame(blur, 0, 0.1), 0.5f, 0.002f) << "and it accumulates again from there";
}

// One frame with a NaN or an infinity in part of an HDR picture (a broken shader input, a
// light too bright for the format): the accumulation carries it into the next frame, whose
// copy carries it on. Mixed in, it would stay in every later picture, however the scene
// changes, and the filtered reads would grow it by a pixel each frame.
TEST_F(MotionBlurTest, ANonFinitePictureDoesNotStayInTheAccumulation) {
    delete targets_.hdrColor;
    targets_.hdrColor = new RenderTarget(kSize, kSize, Gpu::Format::A16B16G16R16F, "HDR color", 0);
    const ViewRect whole{0, 0, kSize, kSize}, spot{4, 4, 12, 12};
    auto frame = [&](FXMotionBlur& blur, float value, float spotValue) {
        fillTargetRect(targets_.hdrColor, whole, value, value, value);
        fillTargetRect(targets_.hdrColor, spot, spotValue, spotValue, spotValue);
        fakeNow += 50'000;
        blur.postProcess(*queue_, targets_);
        return readFloats(targets_.hdrColor->surface());
    };
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        FXMotionBlur blur(&fakeClock);
        (void)frame(blur, 0.5f, 0.5f);
        (void)frame(blur, 0.5f, bad);
        std::vector<float> later;
        for (int i = 0; i < 4; ++i) later = frame(blur, 0.5f, 0.5f);
        ASSERT_EQ(later.size(), static_cast<std::size_t>(kSize * kSize * 4));
        // Unchanged grey frames: every pixel the grey again, as where the spot never was.
        for (std::size_t i = 0; i < later.size(); i += 4)
            ASSERT_NEAR(later[i], 0.5f, 0.002f) << "pixel " << i / 4;
    }
}

// A wall of 36-pixel checker squares filling the view, a camera at the origin turning about
// its up axis.
class MotionBlur2Test : public FrameTest {
protected:
    std::vector<uint32_t> frame(float yawDegrees, double dt, bool withBlur, int32_t width = kWidth,
                                int32_t height = kHeight) {
        queue_->reset();
        worlds_.clear();
        queue_->lockBuffers();
        const float yaw = yawDegrees * 3.14159265f / 180.0f;
        const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, 0, 0}, {std::sin(yaw), 0, -std::cos(yaw)}, {0, 1, 0});
        const Tolm::Matrix44 projection =
            Tolm::Matrix44::perspective(1.5707964f, static_cast<float>(width) / static_cast<float>(height), 1.0f, 100.0f);
        queue_->setCamera(&view, &projection, nullptr);
        if (material_ == nullptr) {
            std::vector<uint32_t> checker(16 * 16);
            for (int i = 0; i < 16 * 16; ++i) checker[static_cast<std::size_t>(i)] = ((i % 16 + i / 16) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
            material_ = makeMaterial(texture(checker, 16, 16));
        }
        // Half a pixel over: the device's Direct3D pixel placement would put the texel edges
        // through the centre of the view on pixel centres, where point sampling takes either
        // side by each triangle's rounding.
        const float halfPixel = 10.0f / static_cast<float>(height);
        addPlane(-40 - halfPixel, -40 - halfPixel, 40 - halfPixel, 40 - halfPixel, -10, material_);
        queue_->addEffect(&ambient_);
        if (withBlur) queue_->addEffect(&blur_);
        fakeNow += static_cast<uint64_t>(std::llround(dt * 1e6));
        if (width == kWidth && height == kHeight) return drawFrame();
        RenderTexture* sized = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, width, height, "resized");
        textures_.push_back(sized);
        std::swap(destination_, textures_.back());
        std::vector<uint32_t> pixels = drawFrame(width, height);
        std::swap(destination_, textures_.back());
        return pixels;
    }

    // The largest step between neighbours across (x) and along (y) the rows.
    static std::pair<int, int> sharpestSteps(const std::vector<uint32_t>& pixels) {
        int across = 0, along = 0;
        for (int y = 8; y + 8 < kHeight; ++y) {
            for (int x = 8; x + 8 < kWidth; ++x) {
                const int p = channel(pixels[static_cast<std::size_t>(y * kWidth + x)], 8);
                across = std::max(across, std::abs(channel(pixels[static_cast<std::size_t>(y * kWidth + x + 1)], 8) - p));
                along = std::max(along, std::abs(channel(pixels[static_cast<std::size_t>((y + 1) * kWidth + x)], 8) - p));
            }
        }
        return {across, along};
    }

    HookEffect ambient_ = [] {
        HookEffect e;
        useWhiteAmbient(e);
        return e;
    }();
    FXMotionBlur2 blur_{&fakeClock};
    Material* material_ = nullptr;
};

TEST_F(MotionBlur2Test, AStillCameraKeepsThePictureAndATurnSmearsSideways) {
    fakeNow = 5'000'000;
    const std::vector<uint32_t> plain = frame(0, 1.0 / 60, false);
    const std::vector<uint32_t> first = frame(0, 1.0 / 60, true);
    savePicture("motionblur2_first", first, kWidth, kHeight);
    const std::vector<uint32_t> still = frame(0, 1.0 / 60, true);
    int worst = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            worst = std::max(worst, std::abs(channel(plain[i], shift) - channel(first[i], shift)));
            worst = std::max(worst, std::abs(channel(plain[i], shift) - channel(still[i], shift)));
        }
    }
    EXPECT_LE(worst, 1);
    const auto [plainAcross, plainAlong] = sharpestSteps(plain);
    EXPECT_GT(plainAcross, 100);
    EXPECT_GT(plainAlong, 100);

    const std::vector<uint32_t> turned = frame(10, 1.0 / 60, true);
    savePicture("motionblur2_yaw", turned, kWidth, kHeight);
    const auto [across, along] = sharpestSteps(turned);
    EXPECT_LT(across, plainAcross / 3) << "vertical edges smeared sideways";
    EXPECT_GT(along, 100) << "horizontal edges stay sharp";
}

// A new size, here from wide to tall, changes the projection's aspect, not what the still
// camera sees move: the first frame at it is not smeared by the difference from the last
// camera at the old size.
TEST_F(MotionBlur2Test, AResizedFrameIsNotSmeared) {
    fakeNow = 5'000'000;
    (void)frame(0, 1.0 / 60, true);
    (void)frame(0, 1.0 / 60, true);
    const std::vector<uint32_t> plain = frame(0, 1.0 / 60, false, 96, 144);
    const std::vector<uint32_t> resized = frame(0, 1.0 / 60, true, 96, 144);
    savePicture("motionblur2_resized", resized, 96, 144);
    ASSERT_EQ(resized.size(), plain.size());
    int worst = 0;
    for (std::size_t i = 0; i < plain.size(); ++i)
        for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(channel(plain[i], shift) - channel(resized[i], shift)));
    EXPECT_LE(worst, 1);
}

TEST_F(MotionBlur2Test, AZeroFrameTimeGivesAFinitePicture) {
    fakeNow = 5'000'000;
    const std::vector<uint32_t> plain = frame(0, 0, false);
    (void)frame(0, 0, true);
    const std::vector<uint32_t> turned = frame(4, 0, true);
    savePicture("motionblur2_dt0", turned, kWidth, kHeight);
    auto mean = [](const std::vector<uint32_t>& pixels) {
        double sum = 0;
        for (uint32_t p : pixels) sum += channel(p, 8);
        return sum / static_cast<double>(pixels.size());
    };
    auto blackShare = [](const std::vector<uint32_t>& pixels) {
        return static_cast<double>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0; })) /
               static_cast<double>(pixels.size());
    };
    // A NaN or an infinity in the blur comes out black: the smeared wall is grey all over,
    // half the plain checker is black.
    EXPECT_GT(blackShare(plain), 0.4);
    EXPECT_LT(blackShare(turned), 0.05);
    EXPECT_GT(mean(turned), mean(plain));
}

}  // namespace
}  // namespace Tolm_render::Test
