// The colour-correction effect in whole frames: eye adaptation on an injected clock, read back
// from the exposure texture; the colour cube, FXAA and the frame's own HDR-to-LDR pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "FrameFixture.h"
#include "LogCapture.h"
#include "render/DeferredRelease.h"
#include "render/RenderTexture.h"
#include "render/effects/ColorCorrection.h"
#include "render/effects/FogEffects.h"
#include "render/effects/Glow.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm_render::Test {
namespace {

uint64_t fakeNow = 0;
uint64_t fakeClock() { return fakeNow; }


// The largest difference of a colour channel between two pictures.
int largestDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)));
    return worst;
}

class ColorCorrectionTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        fakeNow = 1'000'000;
        identityCamera();
        // Added after the effect under test, so its post-process runs first: the picture the
        // colour correction sees.
        picture_.onPostProcess = [this](RenderQueue&, FrameTargets& t) {
            const int32_t split = kWidth * leftQuarters_ / 4;
            fillTargetRect(t.hdrColor, {0, 0, split, kHeight}, left_, left_, left_);
            fillTargetRect(t.hdrColor, {split, 0, kWidth, kHeight}, right_, right_, right_);
        };
    }
    // One frame of a uniform luminance (or left/right parts), dt seconds after the last.
    void frame(FXColorCorrection& effect, double seconds, float left, float right = -1, int leftQuarters = 4) {
        left_ = left;
        right_ = right < 0 ? left : right;
        leftQuarters_ = leftQuarters;
        fakeNow += static_cast<uint64_t>(seconds * 1e6);
        if (queue_->effects().empty()) {
            queue_->addEffect(&effect);
            queue_->addEffect(&picture_);
        }
        pixels_ = drawFrame();
    }
    // (exposure, adapted luminance) the last frame produced.
    std::pair<float, float> exposure(FXColorCorrection& effect) {
        const std::vector<float> v = readFloats(effect.currentExposure()->surface());
        return {v.at(0), v.at(1)};
    }
    std::unique_ptr<FXColorCorrection> hdrEffect(float halfTime = 1.0f) {
        auto effect = std::make_unique<FXColorCorrection>(&fakeClock);
        effect->setValue("HDR.enabled", 1, 0, 0, 0);
        effect->setValue("HDR.half_time", halfTime, 0, 0, 0);
        return effect;
    }

    HookEffect picture_;
    float left_ = 0, right_ = 0;
    int leftQuarters_ = 4;
    std::vector<uint32_t> pixels_;
};

TEST(AdaptationWeight, HalvesPerHalfTimeAndAdaptsAtOnceWithoutOne) {
    struct Case {
        double seconds;
        float halfTime;
        float weight;
    };
    const Case cases[] = {{0, 0.5f, 1}, {0.5, 0.5f, 0.5f}, {1.5, 0.5f, 0.125f}, {0, 0, 0}, {1, -2, 0}, {-1, 0.5f, 1}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(adaptationWeight(c.seconds, c.halfTime), c.weight) << c.seconds << " " << c.halfTime;
}

TEST_F(ColorCorrectionTest, FirstFrameStartsFromWhiteAndHalfTimeMovesHalfway) {
    auto effect = hdrEffect(0.5f);
    frame(*effect, 0.0, 0.16f);  // dt 0: the white start is kept
    auto [e0, l0] = exposure(*effect);
    EXPECT_FLOAT_EQ(e0, 1.0f);
    EXPECT_FLOAT_EQ(l0, 1.0f);
    frame(*effect, 0.5, 0.16f);
    auto [e1, l1] = exposure(*effect);
    EXPECT_NEAR(l1, 0.5f * 1.0f + 0.5f * 0.16f, 0.005f);
    EXPECT_NEAR(e1, 1.0f / l1, 1e-3f);
    frame(*effect, 0.0, 5.0f);
    EXPECT_NEAR(exposure(*effect).second, l1, 1e-5f);
}

TEST_F(ColorCorrectionTest, ADeviceResetStartsTheExposureFromWhiteAgain) {
    // The reset makes the exposure targets anew and blank. An exposure of 0 would black out
    // the picture, for good while HDR is off, as nothing measures it then.
    for (const bool hdr : {true, false}) {
        SCOPED_TRACE(hdr ? "HDR" : "colour cube only");
        auto effect = hdrEffect(0.5f);
        effect->setValue("HDR.enabled", hdr ? 1.0f : 0.0f, 0, 0, 0);
        effect->setValue("FXAA.enabled", hdr ? 0.0f : 1.0f, 0, 0, 0);
        frame(*effect, 0.0, 0.16f);
        const std::vector<uint32_t> before = pixels_;
        frame(*effect, 0.5, 0.16f);
        ASSERT_TRUE(dx9Context->reset());
        frame(*effect, 0.0, 0.16f);  // a frame time of 0 keeps the exposure it finds
        auto [e, l] = exposure(*effect);
        EXPECT_FLOAT_EQ(e, 1.0f);
        EXPECT_FLOAT_EQ(l, 1.0f);
        savePicture(hdr ? "reset_hdr" : "reset_ldr", pixels_, kWidth, kHeight);
        EXPECT_LE(largestDifference(pixels_, before), 1) << "the picture is the first frame's";
        queue_->reset();
        queue_->lockBuffers();
    }
}

TEST_F(ColorCorrectionTest, ConstantLuminanceConvergesAndIsClamped) {
    struct Case {
        float luminance;
        float minimum, maximum;
        float expected;
    };
    const Case cases[] = {{0.01f, 0.001f, 10, 0.01f}, {0.16f, 0.001f, 10, 0.16f}, {5.0f, 0.001f, 10, 5.0f},
                          {0.01f, 0.05f, 10, 0.05f},  {5.0f, 0.001f, 2, 2.0f},
                          // A black frame with no lower limit stays finite.
                          {0.0f, 0.0f, 10, 1e-4f}};
    for (const Case& c : cases) {
        auto effect = hdrEffect(0.25f);
        effect->setValue("HDR.min_luminance", c.minimum, 0, 0, 0);
        effect->setValue("HDR.max_luminance", c.maximum, 0, 0, 0);
        for (int i = 0; i < 16; ++i) frame(*effect, 0.25, c.luminance);
        auto [e, l] = exposure(*effect);
        EXPECT_NEAR(l, c.expected, c.expected * 0.01f) << c.luminance << " " << c.minimum << " " << c.maximum;
        EXPECT_NEAR(e * l, 1.0f, 1e-3f) << c.luminance;
        queue_->reset();
        queue_->lockBuffers();
    }
}

TEST_F(ColorCorrectionTest, LongFrameMeasuresTheLogAverageAndBadMeasurementsKeepTheExposure) {
    auto effect = hdrEffect(0.5f);
    frame(*effect, 100.0, 0.04f, 1.0f, 1);
    const float expected = std::pow(0.04f, 0.25f) * std::pow(1.0f, 0.75f);
    EXPECT_NEAR(exposure(*effect).second, expected, expected * 0.01f);
    // A NaN in the picture leaves the exposure as it was, and so do later frames' reads of it.
    frame(*effect, 100.0, std::numeric_limits<float>::quiet_NaN());
    auto [e, l] = exposure(*effect);
    EXPECT_NEAR(l, expected, expected * 0.01f);
    EXPECT_TRUE(std::isfinite(e));
    // half_time 0 adapts at once.
    effect->setValue("HDR.half_time", 0, 0, 0, 0);
    frame(*effect, 0.0, 0.5f);
    EXPECT_NEAR(exposure(*effect).second, 0.5f, 0.005f);
}

// NaN pixels that stay in the picture frame after frame are no measurement, and neither are
// the taps next to them that the filtering mixes them into; the rest of the picture is. A quarter of the picture
// NaN had stopped the adaptation for as long as it was on screen, whatever the rest showed.
TEST_F(ColorCorrectionTest, APictureWithNaNPixelsAdaptsToTheRest) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto effect = hdrEffect(0.5f);
    frame(*effect, 100.0, 0.04f);
    ASSERT_NEAR(exposure(*effect).second, 0.04f, 0.0005f);
    // The NaN quarter counts as the luminance adapted so far: a step towards the rest's 1.0.
    frame(*effect, 100.0, 1.0f, nan, 3);
    const float first = exposure(*effect).second;
    EXPECT_NEAR(first, std::pow(0.04f, 0.25f), 0.05f);
    for (int i = 0; i < 6; ++i) frame(*effect, 100.0, 1.0f, nan, 3);
    auto [e, l] = exposure(*effect);
    EXPECT_NEAR(l, 1.0f, 0.03f) << "the rest of the picture is all 1.0";
    EXPECT_NEAR(e * l, 1.0f, 1e-3f);
}

TEST_F(ColorCorrectionTest, ToneMapTakesTheNewExposureAndSkipsTheFramesOwnPass) {
    auto effect = hdrEffect(0.5f);
    frame(*effect, 100.0, 0.5f);
    // 0.5 at the exposure 1 / 0.5 and the target 0.16: x = 0.16, x / (1 + x).
    const uint32_t p = pixels_[static_cast<std::size_t>(kHeight / 2 * kWidth + kWidth / 2)];
    EXPECT_NEAR(static_cast<int>(p & 0xFF), std::lround(0.16 / 1.16 * 255), 1) << std::hex << p;
    effect->setValue("HDR.power", 0.5f, 0, 0, 0);
    frame(*effect, 100.0, 0.5f);
    const uint32_t q = pixels_[static_cast<std::size_t>(kHeight / 2 * kWidth + kWidth / 2)];
    EXPECT_NEAR(static_cast<int>(q & 0xFF), std::lround(0.4 / 1.4 * 255), 1) << std::hex << q;
}

// A pixel past the largest number of the HDR format (a 16-bit float target overflows to
// infinity under additive blending of bright lights and glow) is as bright as a pixel can be:
// white in the final picture. The tone curve x / (1 + x) gave infinity / infinity there, NaN,
// which an 8-bit target stores as black.
TEST_F(ColorCorrectionTest, AnInfinitelyBrightPixelShowsWhite) {
    for (const bool hdr : {true, false}) {
        SCOPED_TRACE(hdr ? "tone map" : "exposure curve");
        auto effect = hdrEffect(0.5f);
        effect->setValue("HDR.enabled", hdr ? 1.0f : 0.0f, 0, 0, 0);
        effect->setValue("FXAA.enabled", hdr ? 0.0f : 1.0f, 0, 0, 0);
        frame(*effect, 0.1, 0.16f, std::numeric_limits<float>::infinity(), 2);
        savePicture(hdr ? "infinite_pixel_tonemap" : "infinite_pixel_curve", pixels_, kWidth, kHeight);
        const uint32_t bright = pixels_[static_cast<std::size_t>(kHeight / 2 * kWidth + kWidth * 3 / 4)];
        const uint32_t grey = pixels_[static_cast<std::size_t>(kHeight / 2 * kWidth + kWidth / 4)];
        EXPECT_EQ(bright & 0xFFFFFF, 0xFFFFFFu) << std::hex << bright;
        EXPECT_GT(grey & 0xFF, 0u) << std::hex << grey;
        EXPECT_LT(grey & 0xFF, 0xFFu) << std::hex << grey;
        queue_->reset();
        queue_->lockBuffers();
    }
}

TEST_F(ColorCorrectionTest, AllFeaturesOffLetsTheFramesPassRunAndAnIdentityCubeKeepsARamp) {
    // The ramp: each column an HDR value whose frame conversion is that column's 8-bit value.
    HookEffect ramp;
    ramp.onPostProcess = [](RenderQueue&, FrameTargets& t) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const double y = std::min(x, 254) / 255.0;
            const auto v = static_cast<float>(y / (1 - y));
            fillTargetRect(t.hdrColor, {x, 0, x + 1, kHeight}, v, v * 0.5f, v * 0.25f);
        }
    };
    FXColorCorrection effect(&fakeClock);
    queue_->addEffect(&effect);
    queue_->addEffect(&ramp);
    const std::vector<uint32_t> plain = drawFrame();
    (void)savePicture("ColorCorrection_rampPlain", plain, kWidth, kHeight);
    EXPECT_EQ(static_cast<int>((plain[100] >> 16) & 0xFF), 100);

    std::vector<uint32_t> cube(16 * 16 * 16);
    for (int b = 0; b < 16; ++b)
        for (int g = 0; g < 16; ++g)
            for (int r = 0; r < 16; ++r)
                cube[static_cast<std::size_t>((b * 16 + g) * 16 + r)] =
                    0xFF000000u | static_cast<uint32_t>(r * 17) << 16 | static_cast<uint32_t>(g * 17) << 8 |
                    static_cast<uint32_t>(b * 17);
    RenderTexture* volume = dx9Context->createTexture(kTextureVolume, 1, kTextureCpuWritable, 16, 16, "cube");
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(volume->writePixels(cube.data()));
    effect.setTexture("color_cube", volume);
    queue_->lockBuffers();
    const std::vector<uint32_t> cubed = drawFrame();
    (void)savePicture("ColorCorrection_rampCube", cubed, kWidth, kHeight);
    EXPECT_LE(largestDifference(plain, cubed), 1);

    // A 2D texture is no cube: logged once and left out.
    RenderTexture* flat = texture({0xFFFF0000u}, 1, 1);
    effect.setTexture("color_cube", flat);
    LogCapture log;
    queue_->lockBuffers();
    EXPECT_LE(largestDifference(drawFrame(), plain), 1);
    queue_->lockBuffers();
    (void)drawFrame();
    const std::string text = log.text();
    EXPECT_NE(text.find("color_cube"), std::string::npos) << text;
    EXPECT_EQ(text.find("color_cube"), text.rfind("color_cube")) << text;
    deferredRelease(volume);
}

TEST_F(ColorCorrectionTest, FxaaTouchesOnlyTheDiagonalEdgeAndFollowsTheFrameSize) {
    HookEffect edge;  // white over the top left half, up to the diagonal from corner to corner
    edge.onPostProcess = [](RenderQueue&, FrameTargets& t) {
        fillTargetRect(t.hdrColor, {0, 0, kWidth, kHeight}, 0, 0, 0);
        ShaderProgram* program = dx9Context->programs().fill->get();
        program->apply();
        const float white[4] = {1e4f, 1e4f, 1e4f, 1};
        program->setConstants(0, white, 1);
        drawPositionList({{-1, -1, -0.5f}, {1, 1, -0.5f}, {-1, 1, -0.5f}});
    };
    FXColorCorrection effect(&fakeClock);
    queue_->addEffect(&effect);
    queue_->addEffect(&edge);
    const std::vector<uint32_t> plain = drawFrame();
    ASSERT_EQ(plain[0] & 0xFFFFFFu, 0xFFFFFFu) << "the white half is the top left";
    effect.setValue("FXAA.enabled", 1, 0, 0, 0);
    queue_->lockBuffers();
    const std::vector<uint32_t> smooth = drawFrame();
    (void)savePicture("ColorCorrection_fxaaBefore", plain, kWidth, kHeight);
    (void)savePicture("ColorCorrection_fxaaAfter", smooth, kWidth, kHeight);
    int changed = 0, far = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
            // FXAA leaves luma in alpha: only the colour counts.
            if (((plain[i] ^ smooth[i]) & 0xFFFFFFu) == 0) continue;
            ++changed;
            // Distance from the diagonal through (0, kHeight) and (kWidth, 0), pixel centres.
            const double d = std::abs((x + 0.5) * kHeight + (y + 0.5) * kWidth - double(kWidth) * kHeight) /
                             std::hypot(kWidth, kHeight);
            far += d > 2.0;
        }
    }
    EXPECT_GT(changed, kHeight / 2);
    EXPECT_EQ(far, 0);

    ASSERT_NE(effect.fxaaTarget(), nullptr);
    EXPECT_TRUE(targetHasSize(effect.fxaaTarget(), kWidth, kHeight));
    RenderTarget* luminance = effect.luminance(0);
    RenderTexture* other = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, 96, 64, "other");
    ASSERT_NE(other, nullptr);
    framePipeline->setTargetTexture(other, -1);
    framePipeline->sortQueue(queue_);
    const ViewRect whole{0, 0, 96, 64};
    framePipeline->renderFrame(whole, whole);
    framePipeline->endFrame();
    EXPECT_TRUE(targetHasSize(effect.fxaaTarget(), 96, 64));
    EXPECT_EQ(effect.luminance(0), luminance);
    deferredRelease(other);
}

// The chain of the benchmark (with a sun in view and a glowing object, so that every pass
// draws): once its first frame has made the targets and fetched the programs, the next makes
// and fetches nothing.
TEST_F(ColorCorrectionTest, SecondFrameOfTheChainMakesNoTargetAndRequestsNoProgram) {
    FXColorCorrection correction(&fakeClock);
    correction.setValue("HDR.enabled", 1, 0, 0, 0);
    correction.setValue("FXAA.enabled", 1, 0, 0, 0);
    FXGlow glow;
    FXFog fog;
    fog.setValue("volume.enabled", 1, 0, 0, 0);
    const auto targets = [&] {
        std::vector<RenderTarget*> all = {correction.currentExposure(), correction.nextExposure(), correction.luminance(0),
                                          correction.luminance(1),      correction.fxaaTarget(),   fog.fogTarget()};
        for (int i = 0; i < FXGlow::kBufferCount; ++i) all.push_back(glow.buffer(i));
        return all;
    };
    Tolm::LightDesc sun;
    sun.type = Tolm::LightDesc::Directional;
    sun.directional = 1;
    sun.direction = {0.0f, -0.3f, 1.0f};  // ahead of the camera, which looks down -Z
    sun.color = {1.0f, 0.9f, 0.8f};
    sun.intensity = 1.0f;
    Material* lamp = makeSelfLitMaterial(1, 0.8f, 0.5f, 20);
    const auto fill = [&] {
        queue_->reset();
        worlds_.clear();
        queue_->lockBuffers();
        perspectiveCamera();
        Tolm::Frustum views[8];
        int32_t count = 0;
        (void)queue_->addShadowLight(&sun, views, &count);
        addSphere(0, 0, -10, 1, lamp);
        queue_->addEffect(&correction);
        queue_->addEffect(&glow);
        queue_->addEffect(&fog);
    };
    fill();
    (void)drawFrame();
    EXPECT_TRUE(glow.drewShafts());
    // The ping-pong pairs trade places, so the targets are compared as a set.
    std::vector<RenderTarget*> first = targets();
    for (RenderTarget* t : first) EXPECT_NE(t, nullptr);
    const uint64_t requests = programRequestCount();
    fill();
    (void)drawFrame();
    EXPECT_EQ(programRequestCount(), requests);
    std::vector<RenderTarget*> second = targets();
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    EXPECT_EQ(second, first);
}

}  // namespace
}  // namespace Tolm_render::Test
