// The fog and ambient effects in whole frames: the settings they hand to the frame, the fog
// map's target and its amounts against the height-falloff integral, and the colour pass
// mixing towards the fog colour by the map.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FrameFixture.h"
#include "render/DeferredRelease.h"
#include "render/RenderTexture.h"
#include "render/effects/Blur.h"
#include "render/effects/ColorCorrection.h"
#include "render/effects/FogEffects.h"
#include "render/effects/Glow.h"

namespace Tolm_render::Test {
namespace {

using Tolm::Vec3;

class FogTest : public FrameTest {
protected:
    // The camera at height 5 looking along +x, world z up; far plane at the given distance.
    void levelCamera(float far) {
        view_ = Tolm::lookAtMatrix34({0, 0, kEyeHeight}, {10, 0, kEyeHeight}, {0, 0, 1});
        projection_ = Tolm::Matrix44::perspective(1.0f, float(kWidth) / kHeight, 0.5f, far);
        queue_->setCamera(&view_, &projection_, nullptr);
    }
    // The fog amount the map should hold at a pixel of column kWidth / 2 whose view depth is
    // the far plane (nothing drawn), from the closed form of the density integral.
    double expectedAmount(const FXFog& fog, int row, double far) const {
        const double ndcY = 1.0 - 2.0 * row / kHeight;
        const double slope = ndcY / projection_.m[1][1];
        const double length = far * std::sqrt(1.0 + slope * slope);
        const double rise = far * slope;
        const double a = fog.atmosphereScale, d = fog.fogDensity, o = fog.densityOffset;
        const double base = d * std::exp(-a * kEyeHeight);
        // Integral of base e^(-a t) + o along the ray.
        const double integral = (a * rise == 0.0 ? base * length : base * length * (1 - std::exp(-a * rise)) / (a * rise)) +
                                o * length;
        return 1.0 - std::exp(-integral);
    }
    static double alphaOf(uint32_t argb) { return (argb >> 24) / 255.0; }

    static constexpr float kEyeHeight = 5.0f;
    Tolm::Matrix34 view_;
    Tolm::Matrix44 projection_;
};

TEST_F(FogTest, DisabledVolumeMakesNoTargetYetCopiesTheDistanceSettings) {
    FXFog fog;
    fog.setValue("color", 0.25f, 0.5f, 0.75f, 0);
    fog.setValue("distance.enabled", 1, 0, 0, 0);
    fog.setValue("distance.near", 3, 0, 0, 0);
    fog.setValue("distance.far", 30, 0, 0, 0);
    fog.setValue("distance.max_amount", 0.5f, 0, 0, 0);
    RenderTarget* slot = reinterpret_cast<RenderTarget*>(1);
    HookEffect probe;  // added first, so its post-process sees the frame after the fog's hooks
    probe.onPostProcess = [&](RenderQueue&, FrameTargets& t) { slot = t.fog; };
    queue_->addEffect(&probe);
    queue_->addEffect(&fog);
    perspectiveCamera();
    (void)drawFrame();
    EXPECT_EQ(fog.fogTarget(), nullptr);
    EXPECT_EQ(slot, nullptr);
    const QueueFrameSettings& s = queue_->settings();
    EXPECT_EQ(s.distanceFog, 1);
    EXPECT_EQ(s.fogMap, 0);
    EXPECT_EQ(s.distanceFogStart, 3.0f);
    EXPECT_EQ(s.distanceFogEnd, 30.0f);
    EXPECT_EQ(s.distanceFogMaximum, 0.5f);
    EXPECT_EQ(s.fogColor[2], 0.75f);
    // An unset colour starts black.
    EXPECT_EQ(FXFog().color[0], 0.0f);
}

TEST_F(FogTest, TwoFogsTheFirstAddedWinsAndAmbientCopiesItsSettings) {
    FXFog first, second;
    first.setValue("color", 1, 0, 0, 0);
    second.setValue("color", 0, 1, 0, 0);
    FXAmbient ambient;
    ambient.setValue("color", 0.1f, 0.2f, 0.3f, 0);
    ambient.setValue("vtx_amb_mul", 0.4f, 0, 0, 0);
    queue_->addEffect(&first);
    queue_->addEffect(&second);
    queue_->addEffect(&ambient);
    perspectiveCamera();
    (void)drawFrame();
    const QueueFrameSettings& s = queue_->settings();
    EXPECT_EQ(s.fogColor[0], 1.0f);
    EXPECT_EQ(s.fogColor[1], 0.0f);
    EXPECT_EQ(s.ambient[1], 0.2f);
    EXPECT_EQ(s.ambient[3], 0.4f);
    EXPECT_EQ(s.ambientPass, 1);
}

TEST(FogParams, AtmosphereScaleZeroIgnoresTheCameraHeight) {
    float p[4];
    for (float height : {-50.0f, 0.0f, 1000.0f}) {
        volumetricFogParams(0.0f, 0.015f, 0.01f, height, p);
        EXPECT_FLOAT_EQ(p[1], 0.015f / std::log(2.0f)) << height;
    }
    volumetricFogParams(0.5f, 0.015f, 0.01f, 2.0f, p);
    EXPECT_FLOAT_EQ(p[1], std::exp(-1.0f) * 0.015f / std::log(2.0f));
    EXPECT_EQ(p[0], 0.5f);
    EXPECT_EQ(p[3], 0.01f);
    volumetricFogParams(0.5f, 0.0f, 0.01f, -400.0f, p);  // e^200 alone is past the largest float
    EXPECT_EQ(p[1], 0.0f);
}

TEST_F(FogTest, MapAmountFollowsTheDensityIntegralAndRisesWithDepth) {
    FXFog fog;
    fog.setValue("volume.enabled", 1, 0, 0, 0);
    queue_->addEffect(&fog);
    const int rows[] = {10, kHeight / 2, kHeight - 10};  // looking up, level, looking down
    for (float scale : {0.5f, 0.0f}) {
        fog.setValue("volume.atmosphere_scale", scale, 0, 0, 0);
        double previous = -1.0;
        for (float far : {5.0f, 10.0f, 20.0f, 50.0f, 100.0f}) {
            levelCamera(far);
            (void)drawFrame();
            ASSERT_NE(fog.fogTarget(), nullptr);
            const std::vector<uint32_t> map = readTarget(fog.fogTarget());
            if (far == 100.0f) {
                std::vector<uint32_t> picture(map.size());
                for (std::size_t i = 0; i < map.size(); ++i) picture[i] = 0xFF000000u | (map[i] >> 24) * 0x010101u;
                (void)savePicture(scale > 0 ? "Fog_amount" : "Fog_amountNoFalloff", picture, kWidth, kHeight);
            }
            for (int row : rows) {
                const double got = alphaOf(map[static_cast<std::size_t>(row * kWidth + kWidth / 2)]);
                EXPECT_NEAR(got, expectedAmount(fog, row, far), 2.5 / 255) << "scale " << scale << " far " << far
                                                                           << " row " << row;
            }
            const double level = alphaOf(map[static_cast<std::size_t>(kHeight / 2 * kWidth + kWidth / 2)]);
            EXPECT_GT(level, previous) << far;
            previous = level;
        }
    }
}

// From high up the density at the camera, d e^(-a z), is below the smallest float and the
// mean of e^(-a t) over a long way down above the largest: the product, 0 times infinity, is
// NaN, which the 8-bit map stores as no fog at all. Deep down without falloff density the
// product is infinity times 0. The fog of a ground seen from there is finite, and the map
// holds it as the density integral gives it, offset included.
TEST_F(FogTest, MapAmountOfTheGroundSeenFromFarUpOrDownIsTheDensityIntegral) {
    struct Case {
        const char* name;
        float height, ground, density;
    };
    Material* ground = makeMaterial(texture({0xFF808080u}, 1, 1));
    for (const Case& c : {Case{"Fog_fromLowUp", 60, 0, 0.1f}, Case{"Fog_fromHighUp", 400, 0, 0.1f},
                          Case{"Fog_fromDeepDown", -400, -460, 0}}) {
        SCOPED_TRACE(c.name);
        FXFog fog;
        fog.setValue("volume.enabled", 1, 0, 0, 0);
        fog.setValue("volume.fog_density", c.density, 0, 0, 0);
        // Looking straight down at the ground from the height.
        view_ = Tolm::lookAtMatrix34({0, 0, c.height}, {0, 0, c.ground}, {0, 1, 0});
        projection_ = Tolm::Matrix44::perspective(1.0f, float(kWidth) / kHeight, 0.5f, 2000.0f);
        queue_->reset();
        worlds_.clear();
        queue_->lockBuffers();
        queue_->setCamera(&view_, &projection_, nullptr);
        addPlane(-2000, -2000, 2000, 2000, c.ground, ground);
        queue_->addEffect(&fog);
        (void)drawFrame();
        ASSERT_NE(fog.fogTarget(), nullptr);
        const std::vector<uint32_t> map = readTarget(fog.fogTarget());
        std::vector<uint32_t> picture(map.size());
        for (std::size_t i = 0; i < map.size(); ++i) picture[i] = 0xFF000000u | (map[i] >> 24) * 0x010101u;
        (void)savePicture(c.name, picture, kWidth, kHeight);
        // The centre ray falls the whole way: the integral of d e^(-a z) + o from the ground up.
        const double a = fog.atmosphereScale, d = fog.fogDensity, o = fog.densityOffset;
        const double integral =
            d / a * (std::exp(-a * c.ground) - std::exp(-a * c.height)) + o * (c.height - c.ground);
        const double got = alphaOf(map[static_cast<std::size_t>(kHeight / 2 * kWidth + kWidth / 2)]);
        EXPECT_NEAR(got, 1.0 - std::exp(-integral), 2.5 / 255);
    }
}

TEST_F(FogTest, TargetFollowsTheViewSizeAndTheColourPassMixesTowardsTheFogColour) {
    FXFog fog;
    fog.setValue("volume.enabled", 1, 0, 0, 0);
    fog.setValue("volume.fog_density", 1, 0, 0, 0);
    fog.setValue("volume.density_offset", 1, 0, 0, 0);
    fog.setValue("color", 1, 0, 0, 0);
    queue_->addEffect(&fog);
    perspectiveCamera();
    addCube(0, 0, -6, makeMaterial(texture({0xFF00FF00u}, 1, 1)));
    const std::vector<uint32_t> pixels = drawFrame();
    (void)savePicture("Fog_colour", pixels, kWidth, kHeight);
    ASSERT_NE(fog.fogTarget(), nullptr);
    EXPECT_TRUE(targetHasSize(fog.fogTarget(), kWidth, kHeight));
    // The cube is fully fogged: its green is gone, the fog's red (1.0 through the tone curve) left.
    const uint32_t centre = pixels[static_cast<std::size_t>(kHeight / 2 * kWidth + kWidth / 2)];
    EXPECT_NEAR(static_cast<int>((centre >> 16) & 0xFF), hdrToLdr(1.0), 2) << std::hex << centre;
    EXPECT_LE(static_cast<int>((centre >> 8) & 0xFF), 2) << std::hex << centre;

    // A destination of another size: the fog map is made again at that size.
    RenderTexture* other = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, 96, 64, "other");
    ASSERT_NE(other, nullptr);
    queue_->lockBuffers();
    queue_->unlockBuffers();
    framePipeline->setTargetTexture(other, -1);
    framePipeline->sortQueue(queue_);
    const ViewRect whole{0, 0, 96, 64};
    framePipeline->renderFrame(whole, whole);
    framePipeline->endFrame();
    EXPECT_TRUE(targetHasSize(fog.fogTarget(), 96, 64));
    deferredRelease(other);
}

// Distance fog whose far distance is its near one is a wall: everything past it fully fogged,
// as the narrowest ramp before it gives. Its reciprocal span, 1 / 0, had been taken as 0, which
// fogged nothing at all.
TEST_F(FogTest, DistanceFogWithNoRampIsAWall) {
    Material* green = makeMaterial(texture({0xFF00FF00u}, 1, 1));
    for (const float far : {5.001f, 5.0f}) {
        SCOPED_TRACE(far);
        FXFog fog;
        fog.setValue("color", 1, 0, 0, 0);
        fog.setValue("distance.enabled", 1, 0, 0, 0);
        fog.setValue("distance.near", 5, 0, 0, 0);
        fog.setValue("distance.far", far, 0, 0, 0);
        queue_->reset();
        worlds_.clear();
        queue_->lockBuffers();
        perspectiveCamera();
        addCube(-3, 0, -4, green);  // its face 3 away, before the wall
        addCube(3, 0, -12, green);  // 11 away, past it
        FXAmbient light;
        light.setValue("color", 1, 1, 1, 0);
        queue_->addEffect(&fog);
        queue_->addEffect(&light);
        const std::vector<uint32_t> pixels = drawFrame();
        (void)savePicture(far > 5.0f ? "Fog_distanceRamp" : "Fog_distanceWall", pixels, kWidth, kHeight);
        const uint32_t near = pixels[static_cast<std::size_t>(kHeight / 2 * kWidth + kWidth / 2 - 68)];
        const uint32_t past = pixels[static_cast<std::size_t>(kHeight / 2 * kWidth + kWidth / 2 + 18)];
        EXPECT_EQ((near >> 16) & 0xFF, 0u) << std::hex << near;
        EXPECT_GT((near >> 8) & 0xFF, 0x40u) << std::hex << near;
        EXPECT_NEAR(static_cast<int>((past >> 16) & 0xFF), hdrToLdr(1.0), 2) << std::hex << past;
        EXPECT_LE(static_cast<int>((past >> 8) & 0xFF), 2) << std::hex << past;
    }
}

TEST_F(FogTest, FactoryBuildsTheEffectsOfThisBuildByName) {
    struct Case {
        const char* name;
        bool (*isIt)(RenderEffect*);
    };
    const Case cases[] = {
        {"Fog", [](RenderEffect* e) { return dynamic_cast<FXFog*>(e) != nullptr; }},
        {"Ambient", [](RenderEffect* e) { return dynamic_cast<FXAmbient*>(e) != nullptr; }},
        {"Glow", [](RenderEffect* e) { return dynamic_cast<FXGlow*>(e) != nullptr; }},
        {"Blur", [](RenderEffect* e) { return dynamic_cast<FXBlur*>(e) != nullptr; }},
        {"ColorCorrection", [](RenderEffect* e) { return dynamic_cast<FXColorCorrection*>(e) != nullptr; }},
    };
    for (const Case& c : cases) {
        RenderEffect* effect = createEffect(c.name);
        EXPECT_TRUE(c.isIt(effect)) << c.name;
        delete effect;
    }
}

}  // namespace
}  // namespace Tolm_render::Test
