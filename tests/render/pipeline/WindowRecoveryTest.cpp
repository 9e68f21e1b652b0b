// A window whose frame is asked for while a failed reset has left it without a back buffer:
// once a later reset succeeds, the renderer draws the window's picture again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameFixture.h"
#include "render/CreateRender.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"

namespace Tolm_render::Test {
namespace {

using WindowRecoveryTest = OwnContextTest;

TEST_F(WindowRecoveryTest, AFrameDuringAFailedResetLeavesTheWindowDrawableOnceTheDeviceIsBack) {
    IRender* render = createRender(params_);
    ASSERT_NE(render, nullptr);
    render->takeDeviceThread();
    device_ = dx9Context->device();
    RenderWindow* window = render->getWindow(0);
    RenderQueue* queue = render->createRenderQueue();
    const int32_t whole[4] = {0, 0, 64, 64};
    RenderEffect* glow = render->createEffect("Glow");
    queue->setViewport(whole);
    const auto frame = [&] {
        if (queue->locked()) queue->unlockBuffers();
        queue->reset();
        queue->setClearColor(0.25f, 0.5f, 1.0f, 1.0f);
        queue->setViewport(whole);
        queue->addEffect(glow);
        render->setTargetWindow(window);
        render->renderQueue(queue);
    };

    frame();
    device_->failNextReset();
    ASSERT_FALSE(dx9Context->reset());
    ASSERT_EQ(window->backBuffer(), nullptr);
    frame();
    ASSERT_TRUE(dx9Context->reset());
    frame();

    ASSERT_NE(window->backBuffer(), nullptr);
    const std::vector<uint32_t> picture = readSurface(window->backBuffer());
    keepPicture(picture, 64, 64, "after_reset");
    // The clear colour through the HDR curve at the neutral exposure.
    const uint32_t expected = 0xFF000000u | static_cast<uint32_t>(hdrToLdr(0.25)) << 16 |
                              static_cast<uint32_t>(hdrToLdr(0.5)) << 8 | static_cast<uint32_t>(hdrToLdr(1.0));
    for (const size_t i : {size_t{0}, picture.size() / 2, picture.size() - 1}) {
        EXPECT_NEAR(static_cast<double>(picture.at(i) >> 16 & 0xFF), static_cast<double>(expected >> 16 & 0xFF), 1) << i;
        EXPECT_NEAR(static_cast<double>(picture.at(i) >> 8 & 0xFF), static_cast<double>(expected >> 8 & 0xFF), 1) << i;
        EXPECT_NEAR(static_cast<double>(picture.at(i) & 0xFF), static_cast<double>(expected & 0xFF), 1) << i;
    }

    if (queue->locked()) queue->unlockBuffers();
    delete queue;
    delete glow;
    render->shutdown();
    delete render;
    setRender(nullptr);
    device_ = nullptr;
}

}  // namespace
}  // namespace Tolm_render::Test
