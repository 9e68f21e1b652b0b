// A still scene drawn with every post effect, a glowing object, a sun and the ambient pass,
// before and after each way a device reset comes (the device's own, the registry's two walks
// alone, the window resized and back): the frame after the reset is the frame before it. The
// colour correction's eye adaptation is off here: a reset starts the exposure from white again,
// which its own test checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "render/RenderWindow.h"
#include "render/UnmanagedResource.h"
#include "render/effects/RenderEffect.h"

namespace Tolm_render::Test {
namespace {

using ResetFrameTest = FrameTest;

TEST_F(ResetFrameTest, EveryEffectDrawsTheSameFrameAfterADeviceReset) {
    std::vector<std::unique_ptr<RenderEffect>> effects;
    for (const char* name : {"Fog", "SSAO", "Glow", "Blur", "MotionBlur", "MotionBlur2", "ColorCorrection", "DepthOfField"})
        effects.emplace_back(createEffect(name));
    effects[2]->setValue("color", 1, 0, 0, 0);
    effects[2]->setValue("scale", 12, 0, 0, 0);
    effects[3]->setValue("size", 0.01f, 0, 0, 0);  // a light blur, which leaves the scene's shapes
    effects[7]->setValue("focus_z", 6, 0, 0, 0);     // the glowing cube in focus, the ground behind it not
    effects[6]->setValue("HDR.enabled", 0, 0, 0, 0);
    effects[6]->setValue("FXAA.enabled", 1, 0, 0, 0);
    HookEffect ambient;
    ambient.onBegin = [](RenderQueue& queue, FrameTargets&) {
        for (int c = 0; c < 3; ++c) queue.settings().ambient[c] = 0.4f;
        queue.settings().ambientPass = 1;
    };
    Material* ground = makeMaterial(texture({0xFF808080, 0xFFC0C0C0, 0xFFC0C0C0, 0xFF808080}, 2, 2));
    Material* glowing = makeSelfLitMaterial(1.0f, 0.5f, 0.1f, 4.0f);
    Tolm::LightDesc sun;
    sun.type = Tolm::LightDesc::Directional;
    sun.directional = 1;
    sun.direction = {0.3f, -0.8f, -0.5f};
    sun.color = {1.0f, 0.9f, 0.8f};
    sun.intensity = 1.0f;

    const auto frame = [&] {
        queue_->reset();
        queue_->lockBuffers();
        perspectiveCamera();
        queue_->setClearColor(0.2f, 0.3f, 0.5f, 1.0f);
        Tolm::Frustum views[6];
        int32_t viewCount = 0;
        const int32_t light = queue_->addShadowLight(&sun, views, &viewCount);
        addPlane(-8, -3, 8, 3, -9, ground);
        addCube(-2, 0, -6, glowing);
        addCube(2, 0, -7, ground);
        worlds_.emplace_back();
        worlds_.back().setTranslation({2, 0, -7});
        queue_->addShadowCaster(light, &worlds_.back(), cube_.get(), 0, ground, nullptr, 1, 1, 1, 1, nullptr, 0, ~0u);
        queue_->addEffect(&ambient);
        for (const auto& effect : effects) queue_->addEffect(effect.get());
        return drawFrame();
    };

    RenderWindow* window = dx9Context->getWindow(0);
    struct Reset {
        const char* name;
        std::function<void()> run;
    };
    const Reset resets[] = {
        {"device", [] { ASSERT_TRUE(dx9Context->reset()); }},
        {"walks",
         [] {
             UnmanagedResource::loseAll();
             UnmanagedResource::resetAll();
         }},
        {"resize",
         [window] {
             const int32_t width = window->getDesc().width, height = window->getDesc().height;
             window->resize(width + 16, height + 8);
             window->resize(width, height);
             ASSERT_NE(window->backBuffer(), nullptr);
         }},
    };
    for (const Reset& reset : resets) {
        SCOPED_TRACE(reset.name);
        for (int i = 0; i < 3; ++i) frame();  // the effects' histories settle on the still scene
        const std::vector<uint32_t> before = frame();
        reset.run();
        const std::vector<uint32_t> after = frame();
        savePicture(std::string("ResetFrame_") + reset.name + "_before", before, kWidth, kHeight);
        savePicture(std::string("ResetFrame_") + reset.name + "_after", after, kWidth, kHeight);
        ASSERT_EQ(after.size(), before.size());
        int differing = 0, worst = 0;
        for (size_t i = 0; i < before.size(); ++i) {
            int largest = 0;
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(static_cast<int>(before[i] >> shift & 0xFF) -
                                                     static_cast<int>(after[i] >> shift & 0xFF)));
            differing += largest > 2 ? 1 : 0;
            worst = std::max(worst, largest);
        }
        EXPECT_EQ(differing, 0) << "pixels that differ from the frame before the reset; the largest difference is "
                                << worst;
    }
    if (queue_->locked()) queue_->unlockBuffers();
}

}  // namespace
}  // namespace Tolm_render::Test
