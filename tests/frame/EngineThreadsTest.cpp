#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "FakeRender.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "render/IRender.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "render/queue/RenderQueue.h"

namespace {

using Tolm::engine;

// A queue whose plain, unguarded contents the main thread writes while filling and the device
// thread reads and clears while drawing: should the two ever share a queue, ThreadSanitizer
// sees it.
class PayloadQueue final : public Tolm_render::RenderQueue {
public:
    PayloadQueue() : RenderQueue(0, false) {}
    void lockBuffers() override { locked = true; }
    void unlockBuffers() override { locked = false; }
    void reset() override { payload.clear(); }
    std::vector<int> payload;
    bool locked = false;
};

class DrawingRender final : public Tolm::Test::StubRender {
public:
    // Written by the main thread, read by the frame drawn with it: unguarded on purpose.
    void setTargetWindow(Tolm_render::RenderWindow* target) override { target_ = target; }
    void renderQueue(Tolm_render::RenderQueue* queue) override {
        if (target_ != &window) wrongTarget = true;
        auto* filled = static_cast<PayloadQueue*>(queue);
        if (filled->locked) lockedWhileDrawn = true;
        long sum = 0;
        for (int value : filled->payload) sum += value;
        drawnSum += sum;
        filled->payload.assign(filled->payload.size(), -1);  // the device writes too
        ++frames;
    }
    void present() override { ++presents; }
    Tolm_render::RenderQueue* createRenderQueue() override { return new PayloadQueue; }

    std::atomic<long> drawnSum{0};
    std::atomic<int> frames{0};
    std::atomic<int> presents{0};
    std::atomic<bool> lockedWhileDrawn{false};
    std::atomic<bool> wrongTarget{false};

private:
    Tolm_render::RenderWindow* target_ = nullptr;
};

DrawingRender* drawing = nullptr;
Tolm_render::IRender* makeDrawing(const Tolm::RenderParams&) { return drawing; }

TEST(EngineThreads, AThousandFramesFillOneQueueWhileTheOtherIsDrawn) {
    DrawingRender render;
    drawing = &render;
    Tolm::Engine::setRenderFactory(&makeDrawing);
    engine.flags = 0x102;
    Tolm::EngineConfig config;
    ASSERT_TRUE(engine.start(config));
    long filledSum = 0;
    for (int frame = 0; frame < 1000; ++frame) {
        ASSERT_TRUE(engine.beginFrame(&Tolm::renderViews[0], 0));
        auto* queue = static_cast<PayloadQueue*>(engine.currentQueue);
        ASSERT_TRUE(queue->locked);
        for (int i = 0; i < 64; ++i) {
            queue->payload.push_back(frame + i);
            filledSum += frame + i;
        }
        engine.endFrame(frame % 3 == 1 ? 3 : 6);
    }
    engine.shutdown();
    Tolm::Engine::setRenderFactory(nullptr);
    EXPECT_EQ(render.frames.load(), 1000);
    EXPECT_EQ(render.presents.load(), 1000 - 333);
    EXPECT_EQ(render.drawnSum.load(), filledSum);
    EXPECT_FALSE(render.lockedWhileDrawn.load());
    EXPECT_FALSE(render.wrongTarget.load());
}

// The renderer's own lost-device cycle over a scripted device: every twentieth present loses
// the device, which stays lost until a reset, and takes a while to return, as the engine asks
// whether to reset at the start of the next frame on the main thread meanwhile.
class LosingRender final : public Tolm_render::Render_DX9 {
public:
    static constexpr int kLosingEvery = 20;

    Tolm_render::RenderWindow* getWindow(int32_t index) override { return index == 0 ? &window : nullptr; }
    Tolm_render::IRenderTexture* createTexture(const Tolm_render::TextureDesc&) override { return nullptr; }
    Tolm_render::RenderQueue* createRenderQueue() override { return new PayloadQueue; }

    Tolm_render::RenderWindow window;
    std::atomic<int> presents{0};
    std::atomic<int> resets{0};
    std::atomic<int> lostPresents{0};

protected:
    Tolm::Gpu::Result presentDevice() override {
        if (++presents % kLosingEvery == 0) {
            lost_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!lost_) return Tolm::Gpu::Result::Ok;
        ++lostPresents;
        return Tolm::Gpu::Result::DeviceLost;
    }
    Tolm::Gpu::Result cooperativeLevel() override {
        return lost_ ? Tolm::Gpu::Result::DeviceNotReset : Tolm::Gpu::Result::Ok;
    }
    bool resetContext() override {
        ++resets;
        lost_ = false;
        return true;
    }
    void sleepWhileLost() override {}

private:
    std::atomic<bool> lost_{false};
};

LosingRender* losing = nullptr;
Tolm_render::IRender* makeLosing(const Tolm::RenderParams&) { return losing; }

TEST(EngineThreads, EachDeviceLossWhileTheRunnerPresentsIsResetOnceBetweenFrames) {
    LosingRender render;
    losing = &render;
    Tolm::Engine::setRenderFactory(&makeLosing);
    engine.flags = 0x102;
    Tolm::EngineConfig config;
    ASSERT_TRUE(engine.start(config));
    // Ten losses, the last with frames enough behind it to be reset.
    constexpr int kFrames = 10 * LosingRender::kLosingEvery + 5;
    for (int frame = 0; frame < kFrames; ++frame) {
        ASSERT_TRUE(engine.beginFrame(&Tolm::renderViews[0], 0));
        engine.endFrame(6);
    }
    engine.shutdown();
    Tolm::Engine::setRenderFactory(nullptr);
    EXPECT_EQ(render.presents.load(), kFrames);
    EXPECT_EQ(render.resets.load(), 10);
    EXPECT_GE(render.lostPresents.load(), 10);
    EXPECT_FALSE(render.deviceLost());
}

}  // namespace
