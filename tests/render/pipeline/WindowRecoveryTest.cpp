// A window whose frames are asked for while a failed reset has left it without a back buffer:
// once a later reset succeeds, the renderer draws the window's picture again, its quads too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameFixture.h"
#include "render/DeferredRelease.h"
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
        OwnRender own = openRender();
        ASSERT_NE(own.render, nullptr);
        IRender* render = own.render;
        RenderWindow* window = own.window;
        RenderQueue* queue = own.queue;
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

        closeRender(own, {glow});
    }
}

// Frames as the engine's device runner draws them: the queue is unlocked, drawn, emptied and
// locked again for the next fill. The locks taken while the device was lost got no buffer; the
// first frames after the device is back must still draw the quads filled into them.
TEST_F(WindowRecoveryTest, QuadsFilledRightAfterARecoveredFailedResetAreDrawn) {
    OwnRender own = openRender();
    ASSERT_NE(own.render, nullptr);
    IRender* render = own.render;
    RenderWindow* window = own.window;
    RenderQueue* queue = own.queue;
    RenderTexture* white = solidTexture(0xFFFFFFFF);
    const int32_t whole[4] = {0, 0, kSize, kSize};
    const Tolm::Matrix34 view;
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.5707964f, 1.0f, 1.0f, 100.0f);
    const auto frame = [&] {
        queue->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        queue->setViewport(whole);
        queue->setCamera(&view, &projection, nullptr);
        // An orange quad over the middle of the picture, drawn from the queue's vertex buffer.
        const Tolm::Vec3 corners[4] = {{-2, 2, -5}, {2, 2, -5}, {2, -2, -5}, {-2, -2, -5}};
        const float uv[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
        const float orange[4][4] = {{1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}};
        queue->addQuad3D(corners, uv, orange, white, nullptr, 0, 0);
        queue->unlockBuffers();
        render->setTargetWindow(window);
        render->renderQueue(queue);
        queue->reset();
        queue->lockBuffers();
    };
    const auto picture = [&](const char* name) {
        std::vector<uint32_t> pixels = window->backBuffer() != nullptr ? readSurface(window->backBuffer())
                                                                       : std::vector<uint32_t>{};
        if (!pixels.empty()) keepPicture(pixels, kSize, kSize, name);
        return pixels;
    };

    queue->lockBuffers();
    frame();
    const std::vector<uint32_t> before = picture("before");
    ASSERT_FALSE(before.empty());
    const uint32_t middle = before[static_cast<size_t>(kSize / 2 * kSize + kSize / 2)];
    ASSERT_GT(static_cast<int>(middle >> 16 & 0xFF), 100) << "the quad is not drawn at all";

    device_->failNextReset();
    EXPECT_FALSE(dx9Context->reset());
    frame();
    frame();
    ASSERT_TRUE(dx9Context->reset());
    for (const char* name : {"first_after", "second_after"}) {
        SCOPED_TRACE(name);
        frame();
        const std::vector<uint32_t> after = picture(name);
        ASSERT_EQ(after.size(), before.size());
        int differing = 0;
        for (size_t i = 0; i < after.size(); ++i) differing += (after[i] & 0xFFFFFF) != (before[i] & 0xFFFFFF) ? 1 : 0;
        EXPECT_EQ(differing, 0) << "pixels that differ from the frame before the reset";
    }

    deferredRelease(white);
    closeRender(own);
}

}  // namespace
}  // namespace Tolm_render::Test
