// The glow effect: its targets by view size, the quality table and which pyramid levels a
// scale touches, the halo widening with the scale, the switches that make it draw nothing or
// a black glow buffer, and the sun and shaft values.
#include <gtest/gtest.h>

#include <cmath>

#include "FrameFixture.h"
#include "render/DeferredRelease.h"
#include "render/effects/Glow.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

void fillRect(RenderTarget* target, const ViewRect& rect, float value) { fillTargetRect(target, rect, value, value, value); }

Tolm::LightDesc sun(Tolm::Vec3 direction, Tolm::Vec3 color) {
    Tolm::LightDesc light;
    light.type = Tolm::LightDesc::Directional;
    light.directional = 1;
    light.direction = direction;
    light.color = color;
    light.intensity = 1.0f;
    return light;
}

class GlowTest : public FrameTest {
protected:
    // The red channel of a target (any float format), through a float copy of its size.
    std::vector<float> readRed(RenderTarget* target) {
        Gpu::Texture* copy = renderTarget(Gpu::Format::A32B32G32R32F, static_cast<uint32_t>(target->width()),
                                          static_cast<uint32_t>(target->height()));
        Gpu::Surface* surface = copy->surfaceLevel(0);
        EXPECT_EQ(device_->stretchRect(target->surface(), nullptr, surface, nullptr, Gpu::Filter::Point), Gpu::Result::Ok);
        const std::vector<float> rgba = readFloats(surface);
        surface->release();
        copy->release();
        std::vector<float> red(rgba.size() / 4);
        for (std::size_t i = 0; i < red.size(); ++i) red[i] = rgba[i * 4];
        return red;
    }
    void frameWith(std::initializer_list<RenderEffect*> effects) {
        queue_->reset();
        queue_->lockBuffers();
        perspectiveCamera();
        for (RenderEffect* e : effects) queue_->addEffect(e);
        pixels_ = drawFrame();
    }
    std::vector<uint32_t> pixels_;
};

TEST(GlowValues, QualityTableAndShaftFactors) {
    EXPECT_EQ(glowLevel(0).taps, 5);
    EXPECT_EQ(glowLevel(0).weight4, 0.5f);
    EXPECT_EQ(glowLevel(13).taps, 11);
    EXPECT_EQ(glowLevel(13).weight64, 1.0f);
    EXPECT_EQ(glowLevel(5).weight16, 0.5f);
    EXPECT_EQ(glowLevel(5).weight64, 0.0f);

    struct Case {
        float facing, x, y;
        float strength, scale;
    };
    const float atR1 = std::pow(5.0f, 1.0f / 256);  // scale 4 at r = 1
    const Case cases[] = {{1.0f, 1.0f, 0.0f, 1.0f, atR1},
                          {0.25f, 0.6f, 0.8f, 1.0f, atR1},   // 4 m = 1: full strength
                          {0.125f, 0.0f, -1.0f, 0.5f, atR1},
                          {1.0f, 0.0f, 0.0f, 1.0f, std::pow(41.0f, 1.0f / 256)},  // the centre counts as r = 0.1
                          {1.0f, 0.05f, 0.0f, 1.0f, std::pow(41.0f, 1.0f / 256)}};
    for (const Case& c : cases) {
        const ShaftFactors f = shaftFactors(c.facing, 1.0f, 4.0f, c.x, c.y);
        EXPECT_FLOAT_EQ(f.strength, c.strength) << c.facing;
        EXPECT_FLOAT_EQ(f.scale, c.scale) << c.x << " " << c.y;
        EXPECT_FLOAT_EQ(f.decay, std::pow(0.001f, 1.0f / 256));
    }
}

TEST_F(GlowTest, SunIsTheBrightestDirectionalLightFirstOfEquals) {
    perspectiveCamera();  // looking down -Z
    Tolm::LightDesc point = sun({0, 0, 1}, {9, 9, 9});
    point.directional = 0;
    point.type = Tolm::LightDesc::Point;
    const Tolm::LightDesc dim = sun({0, 0, 1}, {0.1f, 0.1f, 0.1f});
    const Tolm::LightDesc first = sun({0, 0, 1}, {0, 1, 0});       // shines along +Z: the sun lies ahead
    const Tolm::LightDesc equal = sun({0, 0, -1}, {0, 1, 0});      // as bright, added later
    const Tolm::LightDesc black = sun({0, 0, 1}, {0, 0, 0});
    Tolm::Frustum views[8];
    int32_t count = 0;
    for (const Tolm::LightDesc* l : std::initializer_list<const Tolm::LightDesc*>{&point, &dim, &first, &equal, &black})
        (void)queue_->addShadowLight(l, views, &count);
    SunPick pick = pickSun(*queue_);
    ASSERT_NE(pick.light, nullptr);
    EXPECT_EQ(pick.light, &queue_->light(2));
    EXPECT_FLOAT_EQ(pick.facing, 1.0f);
    EXPECT_NEAR(pick.x, 0.0f, 1e-4f);
    EXPECT_NEAR(pick.y, 0.0f, 1e-4f);

    queue_->reset();
    queue_->lockBuffers();
    perspectiveCamera();
    (void)queue_->addShadowLight(&black, views, &count);
    (void)queue_->addShadowLight(&point, views, &count);
    pick = pickSun(*queue_);
    EXPECT_EQ(pick.light, nullptr);
    EXPECT_EQ(pick.facing, -1.0f);
}

TEST_F(GlowTest, TargetsFollowTheViewAndScaleIsClampedAndStored) {
    RenderTexture* wide = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, 1280, 720, "wide");
    ASSERT_NE(wide, nullptr);
    FXGlow glow;
    glow.setValue("scale", 0, 0, 0, 0);
    queue_->addEffect(&glow);
    perspectiveCamera();
    queue_->unlockBuffers();
    framePipeline->setTargetTexture(wide, -1);
    framePipeline->sortQueue(queue_);
    const ViewRect whole{0, 0, 1280, 720};
    framePipeline->renderFrame(whole, whole);
    framePipeline->endFrame();
    struct Size {
        int which, w, h;
    };
    for (const Size& s : {Size{FXGlow::kObjects, 640, 360}, Size{FXGlow::kGlow, 320, 180}, Size{FXGlow::kShaftA, 320, 180},
                          Size{FXGlow::kLevel16, 80, 45}, Size{FXGlow::kLevel64Partner, 20, 11}})
        EXPECT_TRUE(targetHasSize(glow.buffer(s.which), s.w, s.h)) << s.which;
    EXPECT_EQ(glow.scale, 1);
    glow.setValue("scale", 13, 0, 0, 0);
    (void)drawFrame();  // the smaller view remakes every target
    EXPECT_EQ(glow.scale, 12);
    EXPECT_TRUE(targetHasSize(glow.buffer(FXGlow::kLevel64), kWidth / 64, kHeight / 64));
    deferredRelease(wide);
}

TEST_F(GlowTest, ScalesTouchOnlyTheirPyramidLevels) {
    struct Case {
        int scale;
        bool level16, level64;
    };
    for (const Case& c : {Case{1, false, false}, Case{4, false, false}, Case{5, true, false}, Case{8, true, false},
                          Case{9, true, true}, Case{12, true, true}}) {
        FXGlow glow;
        glow.setValue("scale", static_cast<float>(c.scale), 0, 0, 0);
        HookEffect mark;  // runs before the glow's post-process: marks the two coarse levels
        mark.onPostProcess = [&](RenderQueue&, FrameTargets&) {
            for (int which : {FXGlow::kLevel16, FXGlow::kLevel64}) {
                RenderTarget* t = glow.buffer(which);
                fillRect(t, {0, 0, t->width(), t->height()}, 7.0f);
            }
        };
        frameWith({&glow, &mark});
        const std::vector<float> s = readRed(glow.buffer(FXGlow::kLevel16));
        const std::vector<float> t = readRed(glow.buffer(FXGlow::kLevel64));
        EXPECT_EQ(s[0] != 7.0f, c.level16) << c.scale;
        EXPECT_EQ(t[0] != 7.0f, c.level64) << c.scale;
    }
}

TEST_F(GlowTest, HaloWidensWithTheScale) {
    Material* lamp = makeSelfLitMaterial(1, 1, 1, 100);
    int previous = 0;
    for (int scale : {1, 4, 8, 12}) {
        FXGlow glow;
        glow.setValue("scale", static_cast<float>(scale), 0, 0, 0);
        glow.setValue("lightshafts", 0, 0, 0, 0);
        std::vector<float> hdr;
        HookEffect after;
        after.onPostProcess = [&](RenderQueue&, FrameTargets& t) { hdr = readRed(t.hdrColor); };
        queue_->reset();
        worlds_.clear();
        queue_->lockBuffers();
        perspectiveCamera();
        addSphere(0, 0, -10, 0.6f, lamp);  // about 9 pixels across, in the middle of the view
        queue_->addEffect(&after);
        queue_->addEffect(&glow);
        pixels_ = drawFrame();
        (void)savePicture("Glow_halo" + std::to_string(scale), pixels_, kWidth, kHeight);
        ASSERT_EQ(hdr.size(), static_cast<std::size_t>(kWidth * kHeight));
        int width = 0;
        for (int x = 0; x < kWidth; ++x) width += hdr[static_cast<std::size_t>(72 * kWidth + x)] > 0.05f;
        EXPECT_GT(width, previous) << scale;
        previous = width;
    }
}

TEST_F(GlowTest, SwitchedOffPartsDrawNothing) {
    HookEffect picture;
    picture.onPostProcess = [](RenderQueue&, FrameTargets& t) { fillRect(t.hdrColor, {0, 0, kWidth, kHeight}, 0.3f); };
    frameWith({&picture});
    const std::vector<uint32_t> plain = pixels_;

    Tolm::Frustum views[8];
    int32_t count = 0;
    const Tolm::LightDesc light = sun({0, 0, 1}, {1, 1, 1});
    FXGlow off;
    off.setValue("multiplier", 0, 0, 0, 0);
    frameWith({&off, &picture});
    EXPECT_EQ(pixels_, plain);
    EXPECT_EQ(off.buffer(FXGlow::kObjects), nullptr);

    FXGlow dark;
    dark.setValue("self", 0, 0, 0, 0);
    dark.setValue("lightshafts", 0, 0, 0, 0);
    std::vector<float> glowBuffer;
    HookEffect probe;  // before the glow's post-process: the buffer the pre-colour pass left
    probe.onPostProcess = [&](RenderQueue&, FrameTargets&) { glowBuffer = readRed(dark.buffer(FXGlow::kGlow)); };
    queue_->reset();
    queue_->lockBuffers();
    perspectiveCamera();
    (void)queue_->addShadowLight(&light, views, &count);
    queue_->addEffect(&dark);
    queue_->addEffect(&picture);
    queue_->addEffect(&probe);
    pixels_ = drawFrame();
    EXPECT_FALSE(dark.drewShafts());
    ASSERT_FALSE(glowBuffer.empty());
    EXPECT_EQ(*std::max_element(glowBuffer.begin(), glowBuffer.end()), 0.0f);
    EXPECT_EQ(pixels_, plain);
}

// A bright sky far behind a dark wall with one gap in the middle of the view, the sun in the
// upper or lower half of the picture: the light-shaft pass draws the sky where the wall leaves
// it seen, and the smear carries it from the gap away from the sun.
TEST_F(GlowTest, ShaftsStreakFromTheGapAwayFromTheSun) {
    Material* sky = makeSelfLitMaterial(1, 1, 1, 1);
    Material* wall = makeMaterial(texture({0xFF000000u}, 1, 1));
    for (float sunY : {0.5f, -0.5f}) {
        FXGlow glow;
        glow.setValue("self", 0, 0, 0, 0);  // the glow buffer holds the shafts alone
        Tolm::Frustum views[8];
        int32_t count = 0;
        // The camera looks down -Z with tan(fov / 2) = 1: the sun's point lies along (0, y, -1).
        Tolm::Vec3 towardsSun{0, sunY, -1};
        towardsSun.normalize();
        const Tolm::LightDesc light = sun(towardsSun * -1.0f, {1, 1, 1});
        std::vector<float> shafts;
        HookEffect probe;  // before the glow's post-process: the buffer the pre-colour pass left
        probe.onPostProcess = [&](RenderQueue&, FrameTargets&) { shafts = readRed(glow.buffer(FXGlow::kGlow)); };
        queue_->reset();
        worlds_.clear();
        queue_->lockBuffers();
        perspectiveCamera();
        (void)queue_->addShadowLight(&light, views, &count);
        addPlane(-120, -70, 120, 70, -60, sky);
        const float g = 0.6f;  // half the gap, at depth 10: about 9 pixels across
        addPlane(-40, -30, -g, 30, -10, wall);
        addPlane(g, -30, 40, 30, -10, wall);
        addPlane(-g, g, g, 30, -10, wall);
        addPlane(-g, -30, g, -g, -10, wall);
        queue_->addEffect(&glow);
        queue_->addEffect(&probe);
        pixels_ = drawFrame();
        EXPECT_TRUE(glow.drewShafts()) << sunY;
        const int w = kWidth / 4, h = kHeight / 4;
        ASSERT_EQ(shafts.size(), static_cast<std::size_t>(w * h));
        std::vector<uint32_t> picture(shafts.size());
        for (std::size_t i = 0; i < shafts.size(); ++i)
            picture[i] = 0xFF000000u | static_cast<uint32_t>(std::min(shafts[i] * 4.0f, 1.0f) * 255) * 0x010101u;
        (void)savePicture(sunY > 0 ? "Glow_shaftsSunAbove" : "Glow_shaftsSunBelow", picture, w, h);
        (void)savePicture(sunY > 0 ? "Glow_shaftsSunAboveFrame" : "Glow_shaftsSunBelowFrame", pixels_, kWidth, kHeight);
        // Texture rows run down: a sun above the centre streaks the gap downwards.
        const auto column = [&](int x, int y0, int y1) {
            double sum = 0;
            for (int y = y0; y < y1; ++y) sum += shafts[static_cast<std::size_t>(y * w + x)];
            return sum;
        };
        const double below = column(w / 2, 21, h), above = column(w / 2, 0, 16);
        const double away = sunY > 0 ? below : above, towards = sunY > 0 ? above : below;
        EXPECT_GT(away, 0.05) << sunY;
        EXPECT_GT(away, 10 * towards) << sunY;
        // Along the line through the sun's point and the gap, not beside it.
        const double aside = sunY > 0 ? column(w / 2 + 8, 21, h) : column(w / 2 + 8, 0, 16);
        EXPECT_GT(away, 10 * aside) << sunY;
    }
}

}  // namespace
}  // namespace Tolm_render::Test
