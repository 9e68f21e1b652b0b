// Device loss and reset, driven by the test seams (GL itself never loses the device).
#include <atomic>
#include <thread>

#include "GpuFixture.h"

namespace Tolm::Gpu::Test {

using ResetTest = GpuTest;

TEST_F(ResetTest, ALostDeviceResetsOnceTheDefaultPoolIsReleased) {
    Surface* target = device_->createRenderTarget(16, 16, Format::A8R8G8B8);
    VertexBuffer* dynamic = device_->createVertexBuffer(64, Usage::Dynamic, Pool::Default);
    Texture* managed = device_->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed);
    EXPECT_EQ(device_->liveDefaultPoolObjects(), 2u);
    EXPECT_EQ(device_->testCooperativeLevel(), Result::Ok);

    device_->simulateDeviceLost();
    EXPECT_EQ(device_->present(), Result::DeviceLost);
    EXPECT_EQ(device_->testCooperativeLevel(), Result::DeviceNotReset);

    PresentParameters params;
    params.window = window_;
    params.backBufferWidth = 32;
    params.backBufferHeight = 24;
    EXPECT_EQ(device_->reset(params), Result::InvalidCall);  // default-pool objects still live
    target->release();
    dynamic->release();
    EXPECT_EQ(device_->liveDefaultPoolObjects(), 0u);

    device_->failNextReset();
    EXPECT_EQ(device_->reset(params), Result::InvalidCall);
    EXPECT_EQ(device_->testCooperativeLevel(), Result::DeviceNotReset);

    ASSERT_EQ(device_->reset(params), Result::Ok);
    EXPECT_EQ(device_->testCooperativeLevel(), Result::Ok);
    Surface* back = device_->backBuffer(0);
    EXPECT_EQ(back->width(), 32u);
    EXPECT_EQ(back->height(), 24u);
    EXPECT_EQ(device_->viewport().width, 32u);
    EXPECT_EQ(device_->renderState(RenderState::CullMode), Cull::CounterClockwise);

    // Managed objects survive; new default-pool objects can be made and drawn again.
    target = device_->createRenderTarget(16, 16, Format::A8R8G8B8);
    useScreenProgram(true);
    device_->setTexture(0, managed);
    device_->clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000u, 1.0f, 0);
    LockedRect locked;
    ASSERT_EQ(managed->lockRect(0, locked, nullptr, 0), Result::Ok);
    for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(locked.bits)[i] = 0xFF00FF00u;
    managed->unlockRect(0);
    drawRect(0, 0, 32, 24, 0.5f, 0xFFFFFFFFu);
    EXPECT_EQ(readBack().at(31, 23), 0xFF00FF00u);
    EXPECT_EQ(device_->present(), Result::Ok);
    device_->setTexture(0, nullptr);
    back->release();
    target->release();
    managed->release();
}

// The renderer asks whether the device waits for a reset from the game thread, while the device
// thread presents into the loss and resets it.
TEST_F(ResetTest, TheLossIsAnsweredOnAnotherThreadWhileTheDeviceThreadLosesAndResets) {
    std::atomic<bool> sawLoss{false};
    std::atomic<bool> sawReset{false};
    std::thread asker([&] {
        while (device_->testCooperativeLevel() != Result::DeviceNotReset) std::this_thread::yield();
        sawLoss = true;
        while (device_->testCooperativeLevel() != Result::Ok) std::this_thread::yield();
        sawReset = true;
    });
    device_->simulateDeviceLost();
    EXPECT_EQ(device_->present(), Result::DeviceLost);
    while (!sawLoss) std::this_thread::yield();
    PresentParameters params;
    params.window = window_;
    params.backBufferWidth = kSize;
    params.backBufferHeight = kSize;
    EXPECT_EQ(device_->reset(params), Result::Ok);
    asker.join();
    EXPECT_TRUE(sawReset);
    EXPECT_EQ(device_->present(), Result::Ok);
}

}  // namespace Tolm::Gpu::Test

namespace Tolm::Gpu::Test {

// A back buffer of no pixels, or wider or taller than any target the device makes, cannot be
// had: the reset is refused before anything changes, the device stays lost with its former
// swap chain, and a later reset to a size it can make brings it back.
TEST_F(ResetTest, AResetToASizeTheDeviceCannotMakeIsRefused) {
    struct Size {
        uint32_t width, height;
    };
    Surface* before = device_->backBuffer(0);
    ASSERT_NE(before, nullptr);
    const uint32_t width = before->width(), height = before->height();
    for (const Size size : {Size{0, 24}, Size{32, 0}, Size{kMaxTargetSize + 1, 24}, Size{32, kMaxTargetSize + 1}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        device_->simulateDeviceLost();
        PresentParameters params;
        params.window = window_;
        params.backBufferWidth = size.width;
        params.backBufferHeight = size.height;
        EXPECT_EQ(device_->reset(params), Result::InvalidCall);
        EXPECT_EQ(device_->testCooperativeLevel(), Result::DeviceNotReset);
        Surface* back = device_->backBuffer(0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->width(), width);
        EXPECT_EQ(back->height(), height);
        back->release();
    }
    PresentParameters params;
    params.window = window_;
    params.backBufferWidth = 32;
    params.backBufferHeight = 24;
    ASSERT_EQ(device_->reset(params), Result::Ok);
    EXPECT_EQ(device_->testCooperativeLevel(), Result::Ok);
    Surface* back = device_->backBuffer(0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width(), 32u);
    back->release();
    before->release();
}

}  // namespace Tolm::Gpu::Test

namespace Tolm::Gpu::Test {

// What the device alone still holds bound (a target the caller has let go of) is the device's
// own to drop: it does not hold up the reset.
TEST_F(ResetTest, ATargetOnlyTheDeviceHoldsBoundDoesNotHoldUpAReset) {
    Surface* target = device_->createRenderTarget(16, 16, Format::A8R8G8B8);
    Texture* texture = device_->createTexture(8, 8, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default);
    device_->setRenderTarget(0, target);
    device_->setTexture(0, texture);
    target->release();
    texture->release();
    device_->simulateDeviceLost();
    PresentParameters params;
    params.window = window_;
    params.backBufferWidth = 32;
    params.backBufferHeight = 24;
    ASSERT_EQ(device_->reset(params), Result::Ok);
    EXPECT_EQ(device_->liveDefaultPoolObjects(), 0u);
    EXPECT_EQ(device_->testCooperativeLevel(), Result::Ok);
}

}  // namespace Tolm::Gpu::Test
