// Windows of the sizes a player may set, from one pixel up and of every shape, drawn by the
// renderer with every post effect on and the view letterboxed as the engine letterboxes it, the
// window resized from one size to the next between frames: no pass leaves a value that is not
// a number, the view is drawn and the bands beside or above it are black.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "render/CreateRender.h"
#include "render/RenderView.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

using WindowSizeFrameTest = OwnContextTest;

// Every pixel of the view drawn (not black), every pixel around it black.
::testing::AssertionResult viewDrawnAndBandsBlack(const std::vector<uint32_t>& picture, int32_t width, int32_t height,
                                                  const int32_t (&viewport)[4]) {
    for (int32_t py = 0; py < height; ++py) {
        for (int32_t px = 0; px < width; ++px) {
            const uint32_t rgb = picture[static_cast<size_t>(py * width + px)] & 0xFFFFFF;
            const bool inView = px >= viewport[0] && px < viewport[2] && py >= viewport[1] && py < viewport[3];
            if (inView && rgb == 0)
                return ::testing::AssertionFailure() << "pixel " << px << ", " << py << " of the view is black";
            if (!inView && rgb != 0)
                return ::testing::AssertionFailure() << "pixel " << px << ", " << py << " of a band is drawn";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(WindowSizeFrameTest, EveryEffectDrawsTinyAndLetterboxedWindows) {
    OwnRender own = openRender();
    ASSERT_NE(own.render, nullptr);
    IRender* render = own.render;
    RenderWindow* window = own.window;
    RenderQueue* queue = own.queue;
    std::vector<RenderEffect*> effects;
    for (const char* name : {"Fog", "SSAO", "Glow", "Blur", "MotionBlur", "MotionBlur2", "ColorCorrection", "DepthOfField"})
        effects.push_back(render->createEffect(name));
    effects[2]->setValue("color", 1, 0, 0, 0);  // the glow of the bright picture itself
    effects[2]->setValue("scale", 12, 0, 0, 0);  // down to the 1/64 level
    effects[6]->setValue("HDR.enabled", 1, 0, 0, 0);
    effects[6]->setValue("FXAA.enabled", 1, 0, 0, 0);
    // Added first, so its post-processing runs after every effect's: the HDR picture they left.
    HookEffect readBack;
    std::vector<float> hdr;
    readBack.onPostProcess = [&](RenderQueue&, FrameTargets& t) {
        Gpu::Texture* copy = renderTarget(Gpu::Format::A32B32G32R32F, static_cast<uint32_t>(t.width),
                                          static_cast<uint32_t>(t.height));
        Gpu::Surface* surface = copy->surfaceLevel(0);
        EXPECT_EQ(device_->stretchRect(t.hdrColor->surface(), nullptr, surface, nullptr, Gpu::Filter::Point),
                  Gpu::Result::Ok);
        hdr = readFloats(surface);
        surface->release();
        copy->release();
    };
    Tolm::RenderView view;
    view.setWindow(window);

    struct Size {
        int32_t width, height;
    };
    // 1 x 720 and 720 x 1 lie outside the view's aspect range: the view is a band across the
    // window's middle.
    for (const Size size : {Size{1, 1}, Size{2, 2}, Size{3, 1}, Size{7, 5}, Size{1, 720}, Size{720, 1}, Size{1, 1}}) {
        const std::string name = "WindowSize_" + std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        window->resize(size.width, size.height);
        int x = 0, y = 0, w = 0, h = 0;
        float pixelAspect = 1.0f;
        view.letterbox(x, y, w, h, pixelAspect);
        const int32_t viewport[4] = {x, y, x + w, y + h};
        for (int frame = 0; frame < 2; ++frame) {
            if (queue->locked()) queue->unlockBuffers();
            queue->reset();
            queue->setClearColor(0.25f, 0.5f, 1.0f, 1.0f);
            queue->setViewport(viewport);
            const Tolm::Matrix34 camera;
            const Tolm::Matrix44 projection =
                Tolm::Matrix44::perspective(1.0f, static_cast<float>(w) / static_cast<float>(h), 1.0f, 100.0f);
            queue->setCamera(&camera, &projection, nullptr);
            queue->addEffect(&readBack);
            for (RenderEffect* effect : effects) queue->addEffect(effect);
            render->setTargetWindow(window);
            render->renderQueue(queue);
        }
        ASSERT_NE(window->backBuffer(), nullptr);
        ASSERT_EQ(window->backBuffer()->width(), static_cast<uint32_t>(size.width));
        ASSERT_EQ(window->backBuffer()->height(), static_cast<uint32_t>(size.height));
        ASSERT_EQ(hdr.size(), static_cast<size_t>(size.width * size.height * 4));
        for (size_t i = 0; i < hdr.size(); ++i) ASSERT_TRUE(std::isfinite(hdr[i])) << "value " << i;

        const std::vector<uint32_t> picture = readSurface(window->backBuffer());
        keepPicture(picture, static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height), name.c_str());
        ASSERT_TRUE(viewDrawnAndBandsBlack(picture, size.width, size.height, viewport));
    }

    closeRender(own, effects);
}

// A view letterboxed in a window that held a whole picture before (the previous frame's, or what
// the driver's memory held when the window's targets were made): the bands show none of it.
TEST_F(WindowSizeFrameTest, TheBandsShowNothingTheWindowHeldBefore) {
    OwnRender own = openRender();
    ASSERT_NE(own.render, nullptr);
    IRender* render = own.render;
    RenderWindow* window = own.window;
    RenderQueue* queue = own.queue;
    HookEffect anyEffect;  // a frame with an effect takes every pass, the HDR one included
    constexpr int32_t kSize = 48;
    window->resize(kSize, kSize);
    auto draw = [&](const int32_t (&viewport)[4]) {
        if (queue->locked()) queue->unlockBuffers();
        queue->reset();
        queue->setClearColor(1.0f, 0.75f, 0.5f, 1.0f);
        queue->setViewport(viewport);
        const Tolm::Matrix34 camera;
        const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, 1.0f, 1.0f, 100.0f);
        queue->setCamera(&camera, &projection, nullptr);
        queue->addEffect(&anyEffect);
        render->setTargetWindow(window);
        render->renderQueue(queue);
    };
    const struct {
        const char* name;
        int32_t viewport[4];
    } cases[] = {{"BandsAbove", {0, 12, kSize, 36}}, {"BandsBeside", {12, 0, 36, kSize}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t whole[4] = {0, 0, kSize, kSize};
        draw(whole);
        draw(c.viewport);
        const std::vector<uint32_t> picture = readSurface(window->backBuffer());
        keepPicture(picture, kSize, kSize, (std::string("WindowBands_") + c.name).c_str());
        ASSERT_TRUE(viewDrawnAndBandsBlack(picture, kSize, kSize, c.viewport));
    }

    closeRender(own);
}

}  // namespace
}  // namespace Tolm_render::Test
