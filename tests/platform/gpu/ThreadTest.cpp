// Objects made and filled on a second thread while the device thread draws with them.
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "GpuFixture.h"
#include "engine/core/HangGuard.h"

namespace Tolm::Gpu::Test {

using ThreadTest = GpuTest;

// Forty 8 by 8 cells, eight to a row, fill a 64 by 40 pixel area. Each texture has its own blue
// level, i * 6, at most 234, so it fits in one byte.
TEST_F(ThreadTest, TexturesAndBuffersFromALoaderThreadAreUsableAtOnce) {
    constexpr int kObjects = 40;
    std::mutex handedMutex;
    std::vector<std::pair<Texture*, VertexBuffer*>> handed;
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int i = 0; i < kObjects; ++i) {
            Texture* t = device_->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed);
            LockedRect locked;
            if (t->lockRect(0, locked, nullptr, 0) == Result::Ok) {
                for (int p = 0; p < 16; ++p) static_cast<uint32_t*>(locked.bits)[p] = 0xFF000000u | uint32_t(i * 6);
                t->unlockRect(0);
            }
            VertexBuffer* vb = device_->createVertexBuffer(6 * sizeof(ScreenVertex), 0, Pool::Managed);
            auto* v = static_cast<ScreenVertex*>(vb->lock(0, 0, 0));
            const float x0 = float(i % 8) * 8, y0 = float(i / 8) * 8;
            // Two triangles cover one cell, and the texture coordinates run from 0 to 1 across it.
            // For i = 10 the corner is (16, 8).
            const ScreenVertex quad[6] = {{x0, y0, 0.5f, 0xFFFFFFFFu, 0, 0},         {x0 + 8, y0, 0.5f, 0xFFFFFFFFu, 1, 0},
                                          {x0 + 8, y0 + 8, 0.5f, 0xFFFFFFFFu, 1, 1}, {x0, y0, 0.5f, 0xFFFFFFFFu, 0, 0},
                                          {x0 + 8, y0 + 8, 0.5f, 0xFFFFFFFFu, 1, 1}, {x0, y0 + 8, 0.5f, 0xFFFFFFFFu, 0, 1}};
            std::memcpy(v, quad, sizeof quad);
            vb->unlock();
            // A throw-away object released on this thread too.
            device_->createTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed)->release();
            // The pair is handed over only after both objects are filled and unlocked, so the
            // drawing loop cannot pick up a half-written one. The mutex is needed because
            // emplace_back may move the vector's storage.
            std::lock_guard<std::mutex> guard(handedMutex);
            handed.emplace_back(t, vb);
        }
        done = true;
    });

    useScreenProgram(true);
    device_->setRenderState(RenderState::CullMode, Cull::None);
    // Read as scale and then offset, this takes pixel x = 0 to -1 and x = kSize to 1. The negative
    // y scale turns the downward pixel axis round.
    const float toClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    device_->clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    size_t drawn = 0;
    // The count of drawn pairs ends the loop, not the done flag, so pairs handed over late are
    // still drawn.
    while (drawn < kObjects) {
        std::vector<std::pair<Texture*, VertexBuffer*>> ready;
        {
            std::lock_guard<std::mutex> guard(handedMutex);
            // Only the new tail is copied: with 12 drawn and 15 handed over, ready gets 3. Drawing
            // from the copy keeps the mutex free for the loader.
            ready.assign(handed.begin() + long(drawn), handed.end());
        }
        for (auto [texture, buffer] : ready) {
            device_->setTexture(0, texture);
            device_->setStreamSource(0, buffer, 0, sizeof(ScreenVertex));
            device_->drawPrimitive(PrimitiveType::TriangleList, 0, 2);
        }
        drawn += ready.size();
        if (ready.empty()) std::this_thread::yield();
    }
    // After this join no other thread touches handed, so the code below reads it without the
    // mutex.
    loader.join();
    EXPECT_TRUE(done);
    Picture p = readBack();
    for (int i = 0; i < kObjects; ++i) {
        // Samples the middle of each cell: object 10 is read at (20, 12) and must be 0xFF00003C.
        EXPECT_EQ(p.at(uint32_t(i % 8) * 8 + 4, uint32_t(i / 8) * 8 + 4), 0xFF000000u | uint32_t(i * 6)) << "object " << i;
    }
    keepIfFailed(p, "threads");
    device_->setTexture(0, nullptr);
    device_->setStreamSource(0, nullptr, 0, 0);
    // Released on another thread while the device thread holds no binding: destroyed at its next run.
    std::thread releaser([&] {
        for (auto [texture, buffer] : handed) {
            texture->release();
            buffer->release();
        }
    });
    releaser.join();
    device_->runPendingWork();
}

// Two loader threads fill the same texture level and buffer in turns. A lock must not succeed
// while the other thread's unlock still copies the bytes (ThreadSanitizer sees the overlap);
// every upload then holds one thread's bytes only.
TEST_F(ThreadTest, TwoThreadsTakeTurnsOnOneLockableObject) {
    Texture* texture = device_->createTexture(16, 16, 1, 0, Format::A8R8G8B8, Pool::Managed);
    VertexBuffer* buffer = device_->createVertexBuffer(1024, 0, Pool::Managed);
    ASSERT_TRUE(texture && buffer);
    std::atomic<int> textureHolders{0}, bufferHolders{0};
    std::atomic<bool> overlapped{false};
    // Both threads run this with their own byte value. The texture is unlocked before the buffer
    // is locked, so neither thread waits for one object while holding the other.
    auto fill = [&](uint8_t value) {
        for (int round = 0; round < 200; ++round) {
            LockedRect locked;
            while (texture->lockRect(0, locked, nullptr, 0) != Result::Ok) std::this_thread::yield();
            // fetch_add returns the count before the addition, so anything but 0 means the other
            // thread is inside its lock too.
            if (textureHolders.fetch_add(1) != 0) overlapped = true;
            std::memset(locked.bits, value, size_t(locked.pitch) * 16);
            // The count drops before the unlock. The other way round, the other thread could lock
            // and count itself in first, and a proper turn would look like an overlap.
            textureHolders.fetch_sub(1);
            texture->unlockRect(0);
            void* bytes;
            while (!(bytes = buffer->lock(0, 0, 0))) std::this_thread::yield();
            if (bufferHolders.fetch_add(1) != 0) overlapped = true;
            std::memset(bytes, value, 1024);
            bufferHolders.fetch_sub(1);
            buffer->unlock();
        }
    };
    {
        // A lock that is never given back leaves the other thread trying for good.
        Tolm::Test::HangGuard guard("two threads' turns on one texture and one buffer");
        std::thread first(fill, uint8_t(0x11));
        std::thread second(fill, uint8_t(0x22));
        first.join();
        second.join();
    }
    EXPECT_FALSE(overlapped) << "two threads held one lock";
    device_->runPendingWork();
    texture->release();
    buffer->release();
}

TEST_F(ThreadTest, DeviceCallsOffTheDeviceThreadAreRefused) {
    std::thread other([&] {
        EXPECT_FALSE(device_->isDeviceThread());
        device_->clear(ClearFlags::Target, 0xFFFFFFFFu, 1.0f, 0);  // logged, not done
        EXPECT_EQ(device_->present(), Result::InvalidCall);
    });
    other.join();
    // Opaque black here shows that the white clear from the other thread left the target alone.
    EXPECT_EQ(readBack().at(0, 0), 0xFF000000u);
}

// The context is given up before another thread takes it, and the join keeps the two owners apart.
// The blue pixel is read on both threads, so the picture must survive the move back.
TEST_F(ThreadTest, TheContextMovesToAnotherDeviceThread) {
    device_->releaseThread();
    std::thread renderer([&] {
        device_->acquireThread();
        EXPECT_TRUE(device_->isDeviceThread());
        device_->clear(ClearFlags::Target, 0xFF0000FFu, 1.0f, 0);
        EXPECT_EQ(readBack().at(5, 5), 0xFF0000FFu);
        device_->releaseThread();
    });
    renderer.join();
    device_->acquireThread();
    EXPECT_EQ(readBack().at(5, 5), 0xFF0000FFu);
}

}  // namespace Tolm::Gpu::Test
