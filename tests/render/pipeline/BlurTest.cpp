// The blur effect in whole frames: impulses read back from the HDR buffer spread symmetrically
// and keep their energy, the quarter-resolution part by radius, the HDR range kept while the
// frame is still HDR, and the final picture blurred after a colour correction.
#include <gtest/gtest.h>

#include <cmath>

#include "FrameFixture.h"
#include "render/effects/Blur.h"
#include "render/effects/ColorCorrection.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

void fillRect(RenderTarget* target, const ViewRect& rect, float value) { fillTargetRect(target, rect, value, value, value); }

TEST(BlurTaps, RadiusPicksTapsAndSpread) {
    struct Case {
        float radius;
        int taps;
        float scale;
    };
    const Case cases[] = {{5, 5, 1}, {6.9f, 5, 6.9f / 5}, {7, 7, 1}, {8, 7, 8.0f / 7}, {9, 9, 1},
                          {10, 9, 10.0f / 9}, {11, 11, 1}, {22, 11, 2}};
    for (const Case& c : cases) {
        const BlurTaps got = pickBlurTaps(c.radius);
        EXPECT_EQ(got.taps, c.taps) << c.radius;
        EXPECT_FLOAT_EQ(got.scale, c.scale) << c.radius;
    }
}

class BlurTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        identityCamera();
        readBack_.onPostProcess = [this](RenderQueue&, FrameTargets& t) {
            Gpu::Surface* surface = copy_->surfaceLevel(0);
            EXPECT_EQ(device_->stretchRect(t.hdrColor->surface(), nullptr, surface, nullptr, Gpu::Filter::Point),
                      Gpu::Result::Ok);
            hdr_ = readFloats(surface);
            surface->release();
        };
        copy_ = renderTarget(Gpu::Format::A32B32G32R32F, kWidth, kHeight);
    }
    void TearDown() override {
        if (copy_ != nullptr) copy_->release();
        FrameTest::TearDown();
    }
    // The red channel of the HDR buffer as the blur left it.
    [[nodiscard]] float at(int x, int y) const { return hdr_[static_cast<std::size_t>((y * kWidth + x) * 4)]; }
    [[nodiscard]] double energy() const {
        double sum = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) sum += at(x, y);
        return sum;
    }
    // Blurs the rectangle of 1.0 at radius R (pixels) and reads the HDR buffer back.
    void blurImpulse(FXBlur& blur, const ViewRect& impulse, float radius) {
        HookEffect picture;
        picture.onPostProcess = [&](RenderQueue&, FrameTargets& t) {
            fillRect(t.hdrColor, {0, 0, kWidth, kHeight}, 0.0f);
            fillRect(t.hdrColor, impulse, 1.0f);
        };
        blur.setValue("size", radius / (0.2f * kHeight), 0, 0, 0);
        queue_->reset();
        queue_->lockBuffers();
        identityCamera();
        queue_->addEffect(&readBack_);
        queue_->addEffect(&blur);
        queue_->addEffect(&picture);
        std::vector<uint32_t> pixels = drawFrame();
        (void)savePicture("Blur_impulse" + std::to_string(static_cast<int>(radius)), pixels, kWidth, kHeight);
    }

    Gpu::Texture* copy_ = nullptr;
    HookEffect readBack_;
    std::vector<float> hdr_;
};

TEST_F(BlurTest, ImpulsesSpreadSymmetricallyAndKeepTheirEnergy) {
    struct Case {
        float radius;
        int side;  // the impulse's side: 1 at pixel (128, 72), 2 at the centre of the 4 x 4 block (128, 72)
        bool quarter, blended;
    };
    const Case cases[] = {{3, 1, false, false}, {5, 1, false, false}, {10, 2, true, true}, {20, 2, true, false}};
    for (const Case& c : cases) {
        FXBlur blur;
        const int x0 = c.side == 1 ? 128 : 129, y0 = c.side == 1 ? 72 : 73;
        blurImpulse(blur, {x0, y0, x0 + c.side, y0 + c.side}, c.radius);
        ASSERT_EQ(hdr_.size(), static_cast<std::size_t>(kWidth * kHeight * 4));
        EXPECT_EQ(blur.lastDrewQuarter(), c.quarter) << c.radius;
        EXPECT_EQ(blur.lastQuarterBlended(), c.blended) << c.radius;
        EXPECT_NEAR(energy(), c.side * c.side, 0.01 * c.side * c.side) << c.radius;
        // Mirror about the impulse's centre: x0 + (side - 1) / 2 on each axis.
        float worst = 0, peak = 0;
        const int reach = static_cast<int>(c.radius) + 8;
        for (int dy = 0; dy <= reach; ++dy) {
            for (int dx = 0; dx <= reach; ++dx) {
                const int right = x0 + c.side - 1 + dx, left = x0 - dx;
                const int down = y0 + c.side - 1 + dy, up = y0 - dy;
                const float v = at(right, down);
                peak = std::max(peak, v);
                for (float mirror : {at(left, down), at(right, up), at(left, up)}) worst = std::max(worst, std::abs(v - mirror));
            }
        }
        EXPECT_LT(worst, peak * 0.01f + 1e-6f) << c.radius;
        EXPECT_LT(peak, 0.5f) << c.radius << ": the impulse was spread";
    }
}

TEST_F(BlurTest, SizeZeroLeavesThePictureExact) {
    HookEffect picture;
    picture.onPostProcess = [](RenderQueue&, FrameTargets& t) {
        fillRect(t.hdrColor, {0, 0, kWidth, kHeight}, 0.1f);
        fillRect(t.hdrColor, {40, 30, 41, 31}, 3.0f);
    };
    queue_->addEffect(&picture);
    const std::vector<uint32_t> plain = drawFrame();
    FXBlur blur;
    blur.setValue("size", 0, 0, 0, 0);
    queue_->reset();
    queue_->lockBuffers();
    identityCamera();
    queue_->addEffect(&blur);
    queue_->addEffect(&picture);
    EXPECT_EQ(drawFrame(), plain);
    EXPECT_EQ(blur.quarter(0), nullptr);
}

TEST_F(BlurTest, HdrRangeKeptBeforeColorCorrectionAndTheFinalPictureBlurredAfterIt) {
    HookEffect picture;  // 4.0 on the left half, 0 on the right
    picture.onPostProcess = [](RenderQueue&, FrameTargets& t) {
        fillRect(t.hdrColor, {0, 0, kWidth, kHeight}, 0.0f);
        fillRect(t.hdrColor, {0, 0, kWidth / 2, kHeight}, 4.0f);
    };
    FXColorCorrection correction;
    correction.setValue("FXAA.enabled", 1, 0, 0, 0);
    FXBlur blur;
    blur.setValue("size", 20.0f / (0.2f * kHeight), 0, 0, 0);
    // Run order picture, blur, colour correction: the blur works on the HDR buffer.
    queue_->addEffect(&correction);
    queue_->addEffect(&readBack_);
    queue_->addEffect(&blur);
    queue_->addEffect(&picture);
    const std::vector<uint32_t> sharpEdge = drawFrame();
    EXPECT_NEAR(at(kWidth / 4, kHeight / 2), 4.0f, 0.04f);
    ASSERT_NE(blur.quarter(0), nullptr);
    EXPECT_EQ(blur.quarter(0)->format(), framePipeline->config().hdrColorFormat);

    // Run order picture, colour correction, blur: the final picture is blurred.
    queue_->reset();
    queue_->lockBuffers();
    identityCamera();
    queue_->addEffect(&blur);
    queue_->addEffect(&correction);
    queue_->addEffect(&picture);
    const std::vector<uint32_t> blurred = drawFrame();
    (void)savePicture("Blur_afterColorCorrection", blurred, kWidth, kHeight);
    EXPECT_NE(blur.quarter(0)->format(), framePipeline->config().hdrColorFormat);
    ASSERT_TRUE(targetHasSize(blur.ldrCopy(), kWidth, kHeight));
    // Across the edge the final picture ramps over many pixels instead of one step.
    const auto red = [](const std::vector<uint32_t>& p, int x) {
        return static_cast<int>((p[static_cast<std::size_t>(kHeight / 2 * kWidth + x)] >> 16) & 0xFF);
    };
    int steps = 0;
    for (int x = kWidth / 2 - 20; x < kWidth / 2 + 20; ++x) steps += red(blurred, x) != red(blurred, x + 1);
    EXPECT_GT(steps, 10);
}

}  // namespace
}  // namespace Tolm_render::Test
