// A window whose frames are asked for while a failed reset has left it without a back buffer:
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

TEST_F(WindowRecoveryTest, FramesDuringAFailedResetLeaveTheWindowDrawableOnceTheDeviceIsBack) {
    struct Case {
        const char* name;
        bool resize;  // the failed reset is a resize's, which has dropped the window's targets
        int32_t width, height;
    };
    for (const Case& c : {Case{"reset", false, kSize, kSize}, Case{"resize", true, 48, 32}}) {
        SCOPED_TRACE(c.name);
        IRender* render = createRender(params_);
        ASSERT_NE(render, nullptr);
        render->takeDeviceThread();
        device_ = dx9Context->device();
        RenderWindow* window = render->getWindow(0);
        RenderQueue* queue = render->createRenderQueue();
        RenderEffect* glow = render->createEffect("Glow");
        const int32_t whole[4] = {0, 0, c.width, c.height};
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
        if (c.resize) {
            window->resize(c.width, c.height);
        } else {
            EXPECT_FALSE(dx9Context->reset());
        }
        ASSERT_EQ(window->backBuffer(), nullptr);
        frame();
        frame();
        ASSERT_TRUE(dx9Context->reset());
        frame();

        ASSERT_NE(window->backBuffer(), nullptr);
        EXPECT_EQ(window->backBuffer()->width(), static_cast<uint32_t>(c.width));
        const std::vector<uint32_t> picture = readSurface(window->backBuffer());
        keepPicture(picture, static_cast<uint32_t>(c.width), static_cast<uint32_t>(c.height), c.name);
        // The clear colour through the HDR curve at the neutral exposure.
        const int expected[3] = {hdrToLdr(0.25), hdrToLdr(0.5), hdrToLdr(1.0)};
        for (const size_t i : {size_t{0}, picture.size() / 2, picture.size() - 1}) {
            for (int channel = 0; channel < 3; ++channel) {
                const int value = static_cast<int>(picture.at(i) >> (16 - 8 * channel) & 0xFF);
                EXPECT_NEAR(value, expected[channel], 1) << "pixel " << i << " channel " << channel;
            }
        }

        if (queue->locked()) queue->unlockBuffers();
        delete queue;
        delete glow;
        render->shutdown();
        delete render;
        setRender(nullptr);
        device_ = nullptr;
    }
}

}  // namespace
}  // namespace Tolm_render::Test
