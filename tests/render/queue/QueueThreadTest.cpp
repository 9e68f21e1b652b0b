// Two queues alternating as the engine drives them: the main thread fills one while the
// device thread unlocks, reads, resets and locks the other. Run under ThreadSanitizer this
// checks that the hand-over is the only synchronisation the queues need.
#include <gtest/gtest.h>

#include <thread>

#include "RenderFixture.h"
#include "engine/core/Condition.h"
#include "engine/core/HangGuard.h"
#include "engine/core/Mutex.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render::Test {
namespace {

constexpr int kFrames = 100;
constexpr int kPerFrame = 10;

using QueueThreadTest = RenderTest;

void fill(RenderQueue& queue, int frame) {
    const Tolm::Matrix34 world;
    const Tolm::Vec3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const float uv[4][4] = {};
    const float color[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    const float screen[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Tolm::LightDesc light;
    Tolm::Frustum views[6];
    int32_t viewCount = 0;
    const int32_t id = queue.addShadowLight(&light, views, &viewCount);
    for (int i = 0; i < kPerFrame; ++i) {
        queue.addMesh(&world, nullptr, i, nullptr, nullptr, 1, 1, 1, 1, nullptr, 2);
        queue.addQuad3D(corners, uv, color, nullptr, nullptr, 0, frame);
        queue.addShadowCaster(id, &world, nullptr, i, nullptr, nullptr, 1, 1, 1, 1, nullptr, 2, 1);
    }
    queue.addQuad2DEx(screen, 0, uv, color, nullptr, nullptr, 1);
    queue.addLine({0, 0, 0}, {1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, 0);
    queue.setTime(static_cast<float>(frame));
}

TEST_F(QueueThreadTest, MainThreadFillsOneQueueWhileTheDeviceThreadCyclesTheOther) {
    RenderQueue queues[2] = {RenderQueue(64, false), RenderQueue(64, false)};
    queues[0].lockBuffers();
    queues[1].lockBuffers();

    Tolm::Mutex mutex;
    Tolm::Condition changed(mutex);
    int handed = -1;    // the last frame whose queue the main thread handed over
    int finished = -1;  // the last frame whose queue the device thread reset and locked again

    device_->releaseThread();
    // A hand-over lost either way leaves both threads waiting.
    Tolm::Test::HangGuard guard("the hand-over of every frame's queue");
    std::thread deviceThread([&] {
        device_->acquireThread();
        for (int frame = 0; frame < kFrames; ++frame) {
            {
                Tolm::MutexLock lock(mutex);
                while (handed < frame) changed.wait();
            }
            RenderQueue& queue = queues[frame % 2];
            queue.unlockBuffers();
            EXPECT_EQ(queue.drawItems().size(), static_cast<size_t>(kPerFrame));
            EXPECT_EQ(queue.quadRecords().size(), static_cast<size_t>(kPerFrame));
            EXPECT_EQ(queue.light(0).casters.size(), kPerFrame);
            EXPECT_EQ(queue.quadRecords().back().quadFlags, frame);
            EXPECT_EQ(queue.time(), static_cast<float>(frame));
            queue.reset();
            queue.lockBuffers();
            EXPECT_TRUE(queue.locked());
            Tolm::MutexLock lock(mutex);
            finished = frame;
            changed.broadcast();
        }
        device_->releaseThread();
    });

    for (int frame = 0; frame < kFrames; ++frame) {
        {
            Tolm::MutexLock lock(mutex);
            while (finished < frame - 2) changed.wait();
        }
        fill(queues[frame % 2], frame);
        Tolm::MutexLock lock(mutex);
        handed = frame;
        changed.broadcast();
    }
    deviceThread.join();
    device_->acquireThread();
    queues[0].unlockBuffers();
    queues[1].unlockBuffers();
}

}  // namespace
}  // namespace Tolm_render::Test
