#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "FakeRender.h"
#include "engine/core/TaskRunner.h"
#include "engine/core/Thread.h"
#include "frame/Engine.h"
#include "frame/EngineCamera.h"
#include "render/DeferredRelease.h"
#include "render/RenderView.h"
#include "scene/SceneCamera.h"

namespace {

using namespace std::chrono_literals;
using Tolm::engine;
using Tolm::Test::Call;
using Tolm::Test::RecordingQueue;
using Tolm::Test::RecordingRender;

RecordingRender* currentFake = nullptr;
Tolm::RenderParams paramsSeen;

Tolm_render::IRender* makeFake(const Tolm::RenderParams& params) {
    paramsSeen = params;
    return currentFake;
}

std::vector<std::string> namesOf(const std::vector<Call>& calls) {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.name);
    return names;
}

const Call* find(const std::vector<Call>& calls, const std::string& name) {
    for (const Call& call : calls)
        if (call.name == name) return &call;
    return nullptr;
}

// A shutdown's calls: the renderer's shutdown comes last, and it and every release (the objects
// given, each once) come from the thread that holds the device, as only that thread may give
// anything back to it.
void expectReleasedByTheDeviceHolder(const std::vector<Call>& calls, std::vector<const void*> objects) {
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().name, "shutdown");
    std::vector<const void*> released;
    for (const Call& call : calls) {
        if (call.name != "releaseTexture" && call.name != "releaseQueue" && call.name != "shutdown") continue;
        EXPECT_TRUE(call.byDeviceHolder) << call.name << " by a thread that did not hold the device";
        if (call.name != "shutdown") released.push_back(call.object);
    }
    std::sort(released.begin(), released.end());
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(released, objects);
}

class EngineFrames : public ::testing::Test {
protected:
    void SetUp() override {
        fake_ = std::make_unique<RecordingRender>();
        currentFake = fake_.get();
        Tolm::Engine::setRenderFactory(&makeFake);
        engine.flags = 0x102;
        engine.frameSeconds = 0.0f;
        engine.queueFlags = 0;
        Tolm::renderViews[0].fade = 0.0f;
    }
    void TearDown() override {
        engine.shutdown();
        Tolm::Engine::setRenderFactory(nullptr);
        currentFake = nullptr;
    }
    void start() {
        Tolm::EngineConfig config;
        config.windows[0] = {nullptr, 1, 1280, 720, 1.0f, 0};
        ASSERT_TRUE(engine.start(config));
    }

    std::unique_ptr<RecordingRender> fake_;
};

TEST_F(EngineFrames, StartMakesTheRendererFromTheFlagWordAndTheWhiteTexture) {
    struct Case {
        uint32_t flags;
        bool verticalSync, bit1, bit2, windowed, preload;
    } cases[] = {
        {0x102, false, true, false, true, false},
        {0x30D, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        fake_ = std::make_unique<RecordingRender>();
        currentFake = fake_.get();
        engine.flags = c.flags;
        Tolm::EngineConfig config;
        config.windows[0] = {reinterpret_cast<void*>(0x1234), 1, 800, 600, 1.0f, 0};
        config.windows[1] = {nullptr, 1, 0, 0, 1.0f, 0};
        config.rendererKind = 0;
        ASSERT_TRUE(engine.start(config));
        EXPECT_EQ(paramsSeen.windows[0].window, reinterpret_cast<void*>(0x1234));
        EXPECT_EQ(paramsSeen.windows[0].width, 800);
        EXPECT_EQ(paramsSeen.windows[0].height, 600);
        EXPECT_EQ(paramsSeen.windows[0].windowed, c.windowed ? 1 : 0);
        EXPECT_EQ(paramsSeen.windows[1].width, 0);
        EXPECT_EQ(paramsSeen.verticalSync, c.verticalSync);
        EXPECT_EQ(paramsSeen.engineFlagBit1, c.bit1);
        EXPECT_EQ(paramsSeen.engineFlagBit2, c.bit2);
        EXPECT_EQ(paramsSeen.preloadShaders, c.preload);
        EXPECT_EQ(Tolm::renderViews[0].window(), &fake_->window);
        EXPECT_EQ(Tolm::renderViews[1].window(), nullptr);
        const std::vector<Call> calls = fake_->journal.take();
        EXPECT_EQ(namesOf(calls), (std::vector<std::string>{"createQueue", "createTexture", "writePixels"}));
        // Engine format 1, 2D, flags 14 (CPU-writable, one level, gamma-coded), 1 x 1; one white pixel.
        EXPECT_EQ(calls[1].value, 1 * 10000 + 1 * 1000 + 14 * 10 + 1);
        EXPECT_EQ(calls[2].value, 0xFFFFFFFFu);
        // Shut down before any frame: the runner takes the device the main thread made and let
        // go before it gives back the white texture and the queue.
        engine.shutdown();
        const std::vector<Call> shutdownCalls = fake_->journal.take();
        const Call* taken = find(shutdownCalls, "takeDevice");
        ASSERT_NE(taken, nullptr);
        EXPECT_NE(taken->thread, std::this_thread::get_id());
        expectReleasedByTheDeviceHolder(shutdownCalls, {calls[0].object, calls[2].object});
    }
}

TEST_F(EngineFrames, StartFailsCleanlyWithoutARenderer) {
    currentFake = nullptr;
    Tolm::EngineConfig config;
    EXPECT_FALSE(engine.start(config));
    EXPECT_EQ(engine.render, nullptr);
    EXPECT_FALSE(Tolm::deviceTaskRunner.started());
}

// Without its worker threads the engine could never draw a frame: every frame would wait for
// them. The start fails instead and gives the renderer back.
TEST_F(EngineFrames, StartFailsCleanlyWhenItsWorkerThreadsCannotStart) {
    Tolm::refuseThreadStarts("tasks");
    Tolm::EngineConfig config;
    config.windows[0] = {nullptr, 1, 1280, 720, 1.0f, 0};
    const bool started = engine.start(config);
    Tolm::refuseThreadStarts(nullptr);
    EXPECT_FALSE(started);
    EXPECT_EQ(engine.render, nullptr);
    EXPECT_FALSE(Tolm::deviceTaskRunner.started());
    EXPECT_FALSE(Tolm::frameTaskRunner.started());
    const std::vector<Call> calls = fake_->journal.take();
    // The main thread shuts down in the runner's stead, and takes the device to do it.
    const Call* taken = find(calls, "takeDevice");
    ASSERT_NE(taken, nullptr) << "shut down by a thread that did not hold the device";
    EXPECT_EQ(taken->thread, std::this_thread::get_id());
    expectReleasedByTheDeviceHolder(calls, {find(calls, "createQueue")->object, find(calls, "writePixels")->object});
}

// One frame of the table: the view's fade, the end flags, and what the frame must show.
struct FrameRow {
    float fade;
    int endFlags;
    int queue;         // 0: the queue made at start, 1: the second one
    double flagWord;   // what the queue is given
    int quadShade;     // -1 no fade quad, else the quad's grey level (0 black, 1 white)
    float quadAlpha;
    bool presents;
};

TEST_F(EngineFrames, FramesAlternateQueuesAndHandThemToTheDeviceRunner) {
    start();
    const std::vector<Call> startCalls = fake_->journal.take();
    const void* firstQueue = startCalls[0].object;
    const void* whiteTexture = nullptr;
    for (const Call& call : startCalls)
        if (call.name == "writePixels") whiteTexture = call.object;

    // The first frame turns threaded rendering on: "init A" and "init B" lock both queues on
    // the device runner before the main thread fills anything.
    ASSERT_TRUE(engine.beginFrame(&Tolm::renderViews[0], 0));
    const std::vector<Call> firstBegin = fake_->journal.take();
    // The second queue is made on the main thread while "init A" may already run.
    std::vector<std::string> names = namesOf(firstBegin);
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"createQueue", "lock", "lock", "takeDevice"}));
    const void* secondQueue = find(firstBegin, "createQueue")->object;
    const std::thread::id deviceThread = find(firstBegin, "takeDevice")->thread;
    EXPECT_NE(deviceThread, std::this_thread::get_id());
    std::vector<const void*> locked;
    for (const Call& call : firstBegin) {
        if (call.name != "lock") continue;
        EXPECT_EQ(call.thread, deviceThread);
        locked.push_back(call.object);
    }
    EXPECT_EQ(locked, (std::vector<const void*>{firstQueue, secondQueue}));
    EXPECT_EQ(engine.currentQueue, firstQueue);
    const void* queues[2] = {firstQueue, secondQueue};

    const FrameRow rows[] = {
        {0.0f, 6, 0, 0x0000, -1, 0, true},   {0.0f, 3, 1, 0x0001, -1, 0, false}, {0.0f, 6, 0, 0x0100, -1, 0, true},
        {-0.5f, 6, 1, 0x0000, 0, 0.5f, true}, {0.25f, 4, 0, 0x0000, 1, 0.25f, true}, {0.0f, 3, 1, 0x0001, -1, 0, false},
        {0.0f, 3, 0, 0x0101, -1, 0, false},  {0.0f, 4, 1, 0x0100, -1, 0, true},   {0.0f, 6, 0, 0x0000, -1, 0, true},
    };
    float lastSeconds = engine.frameSeconds;
    bool presentedBefore = false;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const FrameRow& row = rows[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        if (i > 0) {
            ASSERT_TRUE(engine.beginFrame(&Tolm::renderViews[0], 0));
        }
        auto* queue = static_cast<RecordingQueue*>(engine.currentQueue);
        ASSERT_EQ(queue, queues[row.queue]);
        queue->quads.clear();
        Tolm::renderViews[0].fade = row.fade;
        std::this_thread::sleep_for(2ms);
        engine.endFrame(row.endFlags);
        EXPECT_EQ(engine.currentQueue, nullptr);
        Tolm::deviceTaskRunner.waitIdle();
        const std::vector<Call> calls = fake_->journal.take();

        // On the main thread the queue's frame values, then, with the device runner idle, the
        // target; then the render task on the device runner.
        const std::vector<std::string> expected =
            row.quadShade >= 0
                ? std::vector<std::string>{"quad", "viewport", "viewportEnd", "setFlags", "setTime",
                                           "targetWindow", "unlock", "render", "reset", "lock"}
                : std::vector<std::string>{"viewport", "viewportEnd", "setFlags", "setTime", "targetWindow",
                                           "unlock", "render", "reset", "lock"};
        names = namesOf(calls);
        if (row.presents) {
            ASSERT_EQ(names.back(), "present");
            names.pop_back();
        }
        EXPECT_EQ(names, expected);
        EXPECT_EQ(find(calls, "targetWindow")->object, &fake_->window);
        EXPECT_EQ(find(calls, "viewport")->value, 0.0);
        EXPECT_EQ(find(calls, "viewportEnd")->value, 1280 + 10000.0 * 720);
        EXPECT_EQ(find(calls, "setFlags")->value, row.flagWord);
        for (const Call& call : calls) {
            if (call.name == "lock" || call.name == "unlock" || call.name == "render" || call.name == "reset" ||
                call.name == "present") {
                EXPECT_EQ(call.thread, deviceThread) << call.name;
            } else {
                EXPECT_EQ(call.thread, std::this_thread::get_id()) << call.name;
            }
            if (call.name != "targetWindow" && call.name != "present") {
                EXPECT_EQ(call.object, queue) << call.name;
            }
        }

        if (row.quadShade < 0) {
            EXPECT_TRUE(queue->quads.empty());
        } else {
            ASSERT_EQ(queue->quads.size(), 1u);
            const Tolm::Test::RecordedQuad& quad = queue->quads[0];
            EXPECT_EQ(quad.texture, whiteTexture);
            EXPECT_EQ(quad.second, nullptr);
            EXPECT_EQ(quad.flags, 1);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(quad.colour[c], static_cast<float>(row.quadShade));
            EXPECT_EQ(quad.colour[3], row.quadAlpha);
            const float corners[4][2] = {{2, -2}, {-2, -2}, {-2, 2}, {2, 2}};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(quad.corners[k][0], corners[k][0]);
                EXPECT_EQ(quad.corners[k][1], corners[k][1]);
            }
        }

        // Game time moves only at a present, and not at the very first one.
        if (row.presents && presentedBefore) {
            EXPECT_GT(engine.frameSeconds, lastSeconds);
        } else {
            EXPECT_EQ(engine.frameSeconds, lastSeconds);
        }
        presentedBefore = presentedBefore || row.presents;
        lastSeconds = engine.frameSeconds;
    }
    Tolm::renderViews[0].fade = 0.0f;
}

TEST_F(EngineFrames, ASecondBeginFrameKeepsTheOpenQueue) {
    start();
    engine.beginFrame(&Tolm::renderViews[0], 0);
    Tolm_render::IRenderQueue* open = engine.currentQueue;
    fake_->journal.take();
    engine.beginFrame(&Tolm::renderViews[0], 0);
    EXPECT_EQ(engine.currentQueue, open);
    EXPECT_EQ(namesOf(fake_->journal.take()), std::vector<std::string>{});
    engine.endFrame(6);
}

TEST_F(EngineFrames, ALostDeviceIsResetBetweenFramesOnceTheRunnerIsIdle) {
    start();
    engine.beginFrame(&Tolm::renderViews[0], 0);
    fake_->loseOnPresent = true;
    engine.endFrame(6);
    // The present that lost the device is still running when the next frame begins: the
    // reset waits for it.
    while (!fake_->lost) std::this_thread::yield();
    fake_->journal.take();
    engine.beginFrame(&Tolm::renderViews[0], 0);
    const std::vector<Call> calls = fake_->journal.take();
    ASSERT_EQ(namesOf(calls), (std::vector<std::string>{"present", "resetDevice"}));
    EXPECT_EQ(calls[1].thread, calls[0].thread);
    EXPECT_NE(calls[1].thread, std::this_thread::get_id());
    engine.endFrame(6);
    engine.beginFrame(&Tolm::renderViews[0], 0);
    EXPECT_EQ(find(fake_->journal.take(), "resetDevice"), nullptr);
    engine.endFrame(6);
}

TEST_F(EngineFrames, AWhiteTextureThatCannotBeMadeLeavesTheFadeUntextured) {
    fake_->textureCreates = false;
    start();
    EXPECT_EQ(find(fake_->journal.take(), "writePixels"), nullptr);
    engine.beginFrame(&Tolm::renderViews[0], 0);
    auto* queue = static_cast<RecordingQueue*>(engine.currentQueue);
    Tolm::renderViews[0].fade = 1.0f;
    engine.endFrame(6);
    Tolm::renderViews[0].fade = 0.0f;
    ASSERT_EQ(queue->quads.size(), 1u);
    EXPECT_EQ(queue->quads[0].texture, nullptr);
    EXPECT_EQ(queue->quads[0].colour[3], 1.0f);
}

TEST_F(EngineFrames, EndFrameOptionsComposeTheFlags) {
    start();
    struct Case {
        bool present, noKeep;
        int extra;
        double flagWord;
        bool presents;
    } cases[] = {{true, true, 0, 0x0000, true}, {false, false, 1, 0x0001, false}, {true, true, 0, 0x0100, true}};
    for (const Case& c : cases) {
        engine.beginFrame(&Tolm::renderViews[0], 0);
        fake_->journal.take();
        engine.endFrameOptions(c.present, c.noKeep, 0, c.extra);
        Tolm::deviceTaskRunner.waitIdle();
        const std::vector<Call> calls = fake_->journal.take();
        EXPECT_EQ(find(calls, "setFlags")->value, c.flagWord);
        EXPECT_EQ(find(calls, "present") != nullptr, c.presents);
    }
}

TEST_F(EngineFrames, ViewportSizeIsTheViewsRenderSizeEvenOutsideAFrame) {
    start();
    int width = 0, height = 0;
    engine.viewportSize(width, height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    fake_->window.desc().width = 2000;
    fake_->window.desc().height = 100;
    engine.beginFrame(&Tolm::renderViews[0], 0);
    engine.viewportSize(width, height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 100);
    fake_->journal.take();
    engine.endFrame(4);
    // The letterboxed rectangle is what the queue draws into.
    const std::vector<Call> calls = fake_->journal.take();
    EXPECT_EQ(find(calls, "viewport")->value, 500.0);
    EXPECT_EQ(find(calls, "viewportEnd")->value, 1500 + 10000.0 * 100);
}

TEST_F(EngineFrames, TheCameraReachesTheSceneAndTheProjectionHelpers) {
    start();
    const float pair[2] = {2.0f, 1.0f};
    engine.setCameraLookAtFloats(0, 0, 10, 0, 0, 0, 0, 1, 0, 60.0f, pair);
    const Tolm::Matrix44 expectedProjection = Tolm::perspectiveDegrees(60.0f, 1280.0f / 720.0f, 0.1f, 3000.0f);
    const Tolm::Matrix34 expectedView = Tolm::lookAtMatrix34({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(engine.projection.m[r][c], expectedProjection.m[r][c]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(engine.viewMatrix.m[r][c], expectedView.m[r][c]);
            EXPECT_FLOAT_EQ(Tolm::sceneCamera().view.m[r][c], expectedView.m[r][c]);
        }
    EXPECT_EQ(engine.cameraPair[0], 2.0f);
    EXPECT_EQ(engine.cameraPair[1], 1.0f);
    EXPECT_EQ(Tolm::sceneCamera().projection.m[2][2], expectedProjection.m[2][2]);

    // The point looked at is the screen's centre whatever the layout's aspect, and the
    // direction through the centre is the view direction.
    const float savedAspect = Tolm::screenAspect;
    Tolm::screenAspect = 1280.0f / 720.0f;
    for (float canvasAspect : {Tolm::screenAspect, 4.0f / 3.0f}) {
        const Tolm::Vec2 centre = Tolm::worldToScreen({0, 0, 0}, canvasAspect);
        EXPECT_NEAR(centre.x, 0.0f, 1e-5);
        EXPECT_NEAR(centre.y, 0.0f, 1e-5);
    }
    // A point up and to the right lands up (negative y) and right on the screen, and its
    // direction from the eye comes back out of the screen position.
    const Tolm::Vec3 point{2.0f, 1.0f, 0.0f};
    const Tolm::Vec2 screen = Tolm::worldToScreen(point, Tolm::screenAspect);
    EXPECT_GT(screen.x, 0.0f);
    EXPECT_LT(screen.y, 0.0f);
    const Tolm::Vec3 direction = Tolm::screenToWorldDirection(screen.x, screen.y, {0, 0, 10});
    const Tolm::Vec3 expected = Tolm::Vec3{2.0f, 1.0f, -10.0f} / std::sqrt(105.0f);
    EXPECT_NEAR(direction.x, expected.x, 1e-4);
    EXPECT_NEAR(direction.y, expected.y, 1e-4);
    EXPECT_NEAR(direction.z, expected.z, 1e-4);
    Tolm::screenAspect = savedAspect;
}

// A render window whose size changes are recorded with the thread they ran on.
class ResizeRecordingWindow final : public Tolm_render::RenderWindow {
public:
    void resize(int32_t width, int32_t height) override {
        size = {width, height};
        thread = std::this_thread::get_id();
    }
    std::pair<int, int> size{0, 0};
    std::thread::id thread;
};

TEST_F(EngineFrames, WindowResizesRunWhereTheDeviceIs) {
    ResizeRecordingWindow window;
    // Before the runners start, the caller's thread is the device's.
    engine.resizeWindow(&window, 640, 480);
    EXPECT_EQ(window.size, std::make_pair(640, 480));
    EXPECT_EQ(window.thread, std::this_thread::get_id());

    start();
    engine.beginFrame(&Tolm::renderViews[0], 0);
    engine.endFrame(6);
    const std::thread::id deviceThread = find(fake_->journal.take(), "takeDevice")->thread;
    engine.resizeWindow(&window, 800, 600);
    EXPECT_EQ(window.size, std::make_pair(800, 600));
    EXPECT_EQ(window.thread, deviceThread);
}

TEST_F(EngineFrames, ShutdownIsTheDeviceRunnersLastTask) {
    start();
    const std::vector<Call> startCalls = fake_->journal.take();
    std::vector<const void*> objects = {find(startCalls, "createQueue")->object,
                                        find(startCalls, "writePixels")->object};
    for (int i = 0; i < 3; ++i) {
        engine.beginFrame(&Tolm::renderViews[0], 0);
        engine.endFrame(6);
    }
    // A frame that is not presented stays in flight: what the game releases meanwhile is parked
    // until the shutdown.
    engine.beginFrame(&Tolm::renderViews[0], 0);
    engine.endFrame(3);
    Tolm::deviceTaskRunner.waitIdle();
    auto* parked = new Tolm::Test::RecordingTexture(fake_->journal);
    Tolm_render::deferredRelease(parked);
    const std::vector<Call> frames = fake_->journal.take();
    EXPECT_EQ(find(frames, "releaseTexture"), nullptr) << "released while its frame was in flight";
    objects.push_back(find(frames, "createQueue")->object);
    objects.push_back(parked);
    engine.shutdown();
    const std::vector<Call> calls = fake_->journal.take();
    expectReleasedByTheDeviceHolder(calls, objects);
    const Call* shutdown = find(calls, "shutdown");
    ASSERT_NE(shutdown, nullptr);
    EXPECT_NE(shutdown->thread, std::this_thread::get_id());
    EXPECT_FALSE(Tolm::deviceTaskRunner.started());
    EXPECT_FALSE(Tolm::frameTaskRunner.started());
    EXPECT_EQ(engine.render, nullptr);
}

}  // namespace
