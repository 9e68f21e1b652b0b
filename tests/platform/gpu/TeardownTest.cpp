// Objects that outlive their device: their holders may still release (and lock) them, on any
// thread, without touching the device that is gone.
#include <atomic>
#include <chrono>
#include <thread>

#include "GpuFixture.h"

namespace Tolm::Gpu::Test {

using TeardownTest = GpuTest;

namespace {

// Runs fn on a thread of its own; false when it has not finished within five seconds (the
// thread is left behind then, as it cannot be stopped).
template <class Fn>
bool finishesOnAnotherThread(Fn fn) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread worker([fn, done] {
        fn();
        *done = true;
    });
    for (int i = 0; i < 500 && !*done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!*done) {
        worker.detach();
        return false;
    }
    worker.join();
    return true;
}

}  // namespace

TEST_F(TeardownTest, SurvivorsOfADeviceAreReleasedSafelyAfterIt) {
    Texture* managed = device_->createTexture(8, 8, 0, 0, Format::A8R8G8B8, Pool::Managed);
    Surface* level = managed->surfaceLevel(1);
    Surface* target = device_->createRenderTarget(16, 16, Format::A8R8G8B8);
    VertexBuffer* vertices = device_->createVertexBuffer(64, 0, Pool::Managed);
    IndexBuffer* indices = device_->createIndexBuffer(12, Usage::Dynamic, Format::Index16, Pool::Default);
    useScreenProgram(false);  // the fixture releases its shaders and declaration after the device
    device_->setRenderTarget(0, target);
    device_->setStreamSource(0, vertices, 0, 16);
    device_->setIndices(indices);
    ASSERT_TRUE(managed && level && target && vertices && indices);

    delete device_;
    device_ = nullptr;

    // Locks still hand out memory; unlocks have no GL storage left to update.
    LockedRect locked;
    EXPECT_EQ(managed->lockRect(0, locked, nullptr, 0), Result::Ok);
    managed->unlockRect(0);
    void* bytes = vertices->lock(0, 0, 0);
    EXPECT_NE(bytes, nullptr);
    vertices->unlock();

    EXPECT_EQ(managed->release(), 1u) << "the level surface still holds the texture";
    EXPECT_EQ(level->release(), 0u);
    EXPECT_EQ(target->release(), 0u);
    // A mesh's buffers are often let go on the loader thread.
    EXPECT_TRUE(finishesOnAnotherThread([vertices, indices] {
        vertices->release();
        indices->release();
    })) << "releasing on another thread hung";
}

}  // namespace Tolm::Gpu::Test
