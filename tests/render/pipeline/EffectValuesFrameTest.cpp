// Effect settings that a model's effect node hands over as raw floats, infinities among them:
// each effect draws the same frame as with the setting it had before.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "FrameFixture.h"
#include "render/effects/ColorCorrection.h"
#include "render/effects/FXSSAO.h"

namespace Tolm_render::Test {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

int fixedRandom() { return 12345; }
uint64_t fixedClock() { return 1'000'000; }

class EffectValuesFrameTest : public FrameTest {
protected:
    // The effect by name; the ones that draw on a random turn or a clock get fixed ones, so
    // that two instances draw the same picture.
    static std::unique_ptr<RenderEffect> makeEffect(const std::string& name) {
        if (name == "SSAO") return std::make_unique<FXSSAO>(&fixedRandom);
        if (name == "ColorCorrection") return std::make_unique<FXColorCorrection>(&fixedClock);
        return std::unique_ptr<RenderEffect>(createEffect(name.c_str()));
    }

    // A lit wall, a cube before it and a bright ball under the effect; the picture, and in
    // `finite` whether every value of the HDR picture after the effects is a finite number.
    std::vector<uint32_t> frame(RenderEffect& effect, bool& finite) {
        if (wall_ == nullptr) {
            wall_ = makeMaterial(texture({0xFF808080u, 0xFF202020u, 0xFFFFFFFFu, 0xFF404040u}, 2, 2));
            lamp_ = makeSelfLitMaterial(1, 0.8f, 0.6f, 10);
        }
        HookEffect ambient;
        ambient.onBegin = [](RenderQueue& q, FrameTargets&) {
            q.settings().ambientPass = 1;
            q.settings().ambient[0] = q.settings().ambient[1] = q.settings().ambient[2] = 1.0f;
        };
        HookEffect probe;  // added first: its post-process runs after the effect's
        finite = false;
        probe.onPostProcess = [&](RenderQueue&, FrameTargets& t) {
            finite = true;
            for (float v : readFloats(t.hdrColor->surface())) finite = finite && std::isfinite(v);
        };
        queue_->reset();
        worlds_.clear();
        queue_->lockBuffers();
        perspectiveCamera();
        addPlane(-40, -30, 40, 30, -20, wall_);
        addCube(1, 0, -6, wall_);
        addSphere(-2, 0, -8, 0.6f, lamp_);
        queue_->addEffect(&probe);
        queue_->addEffect(&effect);
        queue_->addEffect(&ambient);
        return drawFrame();
    }

    Material* wall_ = nullptr;
    Material* lamp_ = nullptr;
};

TEST_F(EffectValuesFrameTest, AnInfiniteSettingKeepsTheOneBefore) {
    struct Case {
        const char* effect;
        const char* param;
        float value;
    };
    // Each of these turned the whole picture, or much of it, to NaN or to black.
    const Case cases[] = {{"Blur", "size", kInfinity},
                          {"Blur", "size", -kInfinity},
                          {"Fog", "color", kInfinity},
                          {"Fog", "distance.max_amount", -kInfinity},
                          {"Ambient", "color", -kInfinity},
                          {"Glow", "self", kInfinity},
                          {"Glow", "color_gamma", -kInfinity},
                          {"SSAO", "range", kInfinity},
                          {"ColorCorrection", "HDR.target_luminance", kInfinity}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " " + c.param + " " + std::to_string(c.value));
        std::unique_ptr<RenderEffect> plain = makeEffect(c.effect), given = makeEffect(c.effect);
        ASSERT_NE(plain, nullptr);
        for (RenderEffect* effect : {plain.get(), given.get()}) {
            // Switches that make the settings above take part (names another effect lacks do
            // nothing there).
            effect->setValue("distance.enabled", 1, 0, 0, 0);
            effect->setValue("HDR.enabled", 1, 0, 0, 0);
            effect->setValue("color", 0.5f, 0.5f, 0.5f, 0);
        }
        given->setValue(c.param, c.value, c.value, c.value, 0);
        bool plainFinite = false, givenFinite = false;
        const std::vector<uint32_t> expected = frame(*plain, plainFinite);
        const std::vector<uint32_t> pixels = frame(*given, givenFinite);
        ASSERT_TRUE(plainFinite);
        EXPECT_TRUE(givenFinite);
        EXPECT_EQ(pixels, expected);
        (void)savePicture(std::string("infinite_") + c.effect + "_" + c.param, pixels, kWidth, kHeight);
    }
}

}  // namespace
}  // namespace Tolm_render::Test
