// The lazy state application: a frame drawn with every state forced equals the lazy one,
// and draws with unchanged state send GL nothing but the draw.
#include "GpuFixture.h"

namespace Tolm::Gpu::Test {

class StateCacheTest : public GpuTest {
protected:
    // A frame that changes many states between draws, and back.
    Picture drawBusyFrame() {
        device_->clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0xFF102030u, 1.0f, 0);
        useScreenProgram(false);
        drawRect(0, 0, 20, 20, 0.5f, 0xFFFF0000u);
        device_->setRenderState(RenderState::AlphaBlendEnable, 1);
        device_->setRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device_->setRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        drawRect(10, 10, 30, 30, 0.4f, 0x8000FF00u);
        device_->setRenderState(RenderState::ZFunc, Cmp::Greater);
        drawRect(5, 5, 40, 40, 0.45f, 0x800000FFu);
        device_->setRenderState(RenderState::ZFunc, Cmp::LessEqual);
        device_->setRenderState(RenderState::AlphaBlendEnable, 0);
        device_->setRenderState(RenderState::ColorWriteEnable, ColorWrite::Red | ColorWrite::Alpha);
        device_->setRenderState(RenderState::ScissorTestEnable, 1);
        device_->setScissorRect({30, 30, 50, 50});
        drawRect(0, 0, 64, 64, 0.1f, 0xFFFFFFFFu);
        device_->setRenderState(RenderState::ScissorTestEnable, 0);
        device_->setRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
        device_->setRenderState(RenderState::CullMode, Cull::Clockwise);
        drawRect(50, 0, 60, 10, 0.05f, 0xFFFFFF00u);  // culled
        device_->setRenderState(RenderState::CullMode, Cull::CounterClockwise);
        drawRect(50, 50, 60, 60, 0.05f, 0xFFFF00FFu);
        return readBack();
    }
};

TEST_F(StateCacheTest, ForcingEveryStateDrawsTheSameFrame) {
    Picture lazy = drawBusyFrame();
    device_->setForceAllStates(true);
    Picture forced = drawBusyFrame();
    device_->setForceAllStates(false);
    EXPECT_EQ(lazy.pixels, forced.pixels);
    EXPECT_EQ(lazy.at(60, 8), 0xFF102030u) << "the clockwise quad is culled";
    EXPECT_EQ(lazy.at(40, 40), 0xFFFF2030u) << "scissored red and alpha write";
    EXPECT_EQ(lazy.at(52, 40), 0xFF102030u) << "outside the scissor rectangle";
    keepIfFailed(lazy, "lazy");
    keepIfFailed(forced, "forced");
}

TEST_F(StateCacheTest, UnchangedStateDrawsSendNoStateToGl) {
    useScreenProgram(false);
    VertexBuffer* vb = device_->createVertexBuffer(3 * sizeof(ScreenVertex), 0, Pool::Managed);
    auto* v = static_cast<ScreenVertex*>(vb->lock(0, 0, 0));
    v[0] = {0, 0, 0.5f, 0xFFFFFFFFu, 0, 0};
    v[1] = {4, 0, 0.5f, 0xFFFFFFFFu, 0, 0};
    v[2] = {0, 4, 0.5f, 0xFFFFFFFFu, 0, 0};
    vb->unlock();
    device_->setStreamSource(0, vb, 0, sizeof(ScreenVertex));
    const float toClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    device_->drawPrimitive(PrimitiveType::TriangleList, 0, 1);
    DeviceCounters before = device_->counters();
    for (int i = 0; i < 100; ++i) {
        // Setting a state to the value it has is no change either.
        device_->setRenderState(RenderState::ZFunc, Cmp::LessEqual);
        device_->setStreamSource(0, vb, 0, sizeof(ScreenVertex));
        device_->drawPrimitive(PrimitiveType::TriangleList, 0, 1);
    }
    DeviceCounters after = device_->counters();
    EXPECT_EQ(after.drawCalls - before.drawCalls, 100u);
    EXPECT_EQ(after.glStateCalls, before.glStateCalls);
    EXPECT_EQ(after.constantUploads, before.constantUploads);
    // One changed constant is one upload; one changed state is the GL calls of that state only.
    device_->setVertexShaderConstantF(0, toClip, 1);
    device_->setRenderState(RenderState::ZFunc, Cmp::Less);
    device_->drawPrimitive(PrimitiveType::TriangleList, 0, 1);
    DeviceCounters changed = device_->counters();
    EXPECT_EQ(changed.constantUploads - after.constantUploads, 1u);
    EXPECT_EQ(changed.glStateCalls - after.glStateCalls, 1u);
    device_->setStreamSource(0, nullptr, 0, 0);
    vb->release();
}

TEST_F(StateCacheTest, UnknownRenderStatesAreIgnored) {
    device_->setRenderState(RenderState(137), 1);  // a fixed-function state the device does not have
    EXPECT_EQ(device_->renderState(RenderState(137)), 1u);
    device_->setRenderState(RenderState(5000), 1);
    EXPECT_EQ(device_->renderState(RenderState(5000)), 0u);
    device_->clear(ClearFlags::Target, 0xFF00FF00u, 1.0f, 0);
    EXPECT_EQ(readBack().at(1, 1), 0xFF00FF00u);
}

}  // namespace Tolm::Gpu::Test
