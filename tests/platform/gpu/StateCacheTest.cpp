// The lazy state application: a frame drawn with every state forced equals the lazy one,
// draws with unchanged state send GL nothing but the draw, and a stencil clear is left out only
// while the whole surface holds its value.
#include <functional>

#include "GpuFixture.h"

namespace Tolm::Gpu::Test {

// Compares pictures and counter differences to check which GL calls the device may leave out.
// drawBusyFrame sets states, draws and reads the frame back, so running it twice, the second time
// with every state forced, gives two pictures that must match. Two other tests take a snapshot of
// the device's counters, act, and look at the difference, since a call left out cannot be seen in
// a picture. States live in the shared device_ and carry over from one draw to the next, so
// drawBusyFrame and the stencil helper switch back what would change the draws after them.
class StateCacheTest : public GpuTest {
protected:
    // A frame that changes many states between draws, and back.
    Picture drawBusyFrame() {
        // Each colour channel of the background has a value of its own, so a masked write later
        // shows which channels it touched.
        device_->clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0xFF102030u, 1.0f, 0);
        useScreenProgram(false);
        drawRect(0, 0, 20, 20, 0.5f, 0xFFFF0000u);
        device_->setRenderState(RenderState::AlphaBlendEnable, 1);
        device_->setRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device_->setRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        drawRect(10, 10, 30, 30, 0.4f, 0x8000FF00u);
        // Greater lets depth 0.45 through only over the 0.4 rectangle just drawn: 0.45 is less
        // than both the 0.5 of the first one and the cleared 1.0.
        device_->setRenderState(RenderState::ZFunc, Cmp::Greater);
        drawRect(5, 5, 40, 40, 0.45f, 0x800000FFu);
        device_->setRenderState(RenderState::ZFunc, Cmp::LessEqual);
        device_->setRenderState(RenderState::AlphaBlendEnable, 0);
        // White through this mask replaces red and alpha and keeps green and blue: 0xFF102030
        // becomes 0xFFFF2030.
        device_->setRenderState(RenderState::ColorWriteEnable, ColorWrite::Red | ColorWrite::Alpha);
        device_->setRenderState(RenderState::ScissorTestEnable, 1);
        // The rectangle is left, top, right, bottom with the far edges outside, so pixel (40, 40)
        // is written and (52, 40) is not.
        device_->setScissorRect({30, 30, 50, 50});
        drawRect(0, 0, 64, 64, 0.1f, 0xFFFFFFFFu);
        device_->setRenderState(RenderState::ScissorTestEnable, 0);
        device_->setRenderState(RenderState::ColorWriteEnable, ColorWrite::All);
        device_->setRenderState(RenderState::CullMode, Cull::Clockwise);
        drawRect(50, 0, 60, 10, 0.05f, 0xFFFFFF00u);  // culled
        // This mode keeps the winding drawRect uses, so the last rectangle shows and a second run
        // starts with the same culling as the first.
        device_->setRenderState(RenderState::CullMode, Cull::CounterClockwise);
        drawRect(50, 50, 60, 60, 0.05f, 0xFFFF00FFu);
        return readBack();
    }
};

TEST_F(StateCacheTest, ForcingEveryStateDrawsTheSameFrame) {
    Picture lazy = drawBusyFrame();
    // The lazy frame comes first, with forcing still off; the forced one then repeats the same
    // calls.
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
    // Used as scale in xy and offset in zw, this takes x = 0 to -1 and x = kSize to 1, and turns y
    // over so that y = 0 is 1, the top of clip space.
    const float toClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
    device_->setVertexShaderConstantF(0, toClip, 1);
    // This draw sends GL whatever the setup left pending. Without it the first draw of the loop
    // would pay for that and the counters would move.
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
    // The totals are compared directly: a hundred draws may not add a single state call or
    // constant upload.
    EXPECT_EQ(after.glStateCalls, before.glStateCalls);
    EXPECT_EQ(after.constantUploads, before.constantUploads);
    // One changed constant is one upload; one changed state is the GL calls of that state only.
    device_->setVertexShaderConstantF(0, toClip, 1);
    // The loop left LessEqual in place, so Less is a real change and has to reach GL at the next
    // draw.
    device_->setRenderState(RenderState::ZFunc, Cmp::Less);
    device_->drawPrimitive(PrimitiveType::TriangleList, 0, 1);
    DeviceCounters changed = device_->counters();
    // The same four floats are set again, yet one upload is expected: for constants the act of
    // setting counts, unlike a render state set to the value it has.
    EXPECT_EQ(changed.constantUploads - after.constantUploads, 1u);
    EXPECT_EQ(changed.glStateCalls - after.glStateCalls, 1u);
    // The buffer is taken off the stream before the test gives up its own reference.
    device_->setStreamSource(0, nullptr, 0, 0);
    vb->release();
}

TEST_F(StateCacheTest, UnknownRenderStatesAreIgnored) {
    device_->setRenderState(RenderState(137), 1);  // a fixed-function state the device does not have
    EXPECT_EQ(device_->renderState(RenderState(137)), 1u);
    // 137 is stored and reads back although nothing is drawn with it; 5000 is not stored at all
    // and reads back as 0.
    device_->setRenderState(RenderState(5000), 1);
    EXPECT_EQ(device_->renderState(RenderState(5000)), 0u);
    // A clear that still gives the right pixel shows that neither call disturbed the device.
    device_->clear(ClearFlags::Target, 0xFF00FF00u, 1.0f, 0);
    EXPECT_EQ(readBack().at(1, 1), 0xFF00FF00u);
}

TEST_F(StateCacheTest, AStencilClearIsLeftOutOnlyWhileTheWholeSurfaceHoldsItsValue) {
    constexpr uint32_t kBlack = 0xFF000000u, kGreen = 0xFF00FF00u;
    useScreenProgram(false);
    // Draws a black 32 x 32 square in the top-left corner with the stencil test passing everywhere
    // and reference 1, so Replace with a full mask leaves 1 there. The switches and operations it
    // used are put back at the end, so that the next case starts plain.
    const auto stencilDraw = [&](uint32_t writeMask, uint32_t pass, bool counterClockwise) {
        device_->setRenderState(RenderState::StencilEnable, 1);
        device_->setRenderState(RenderState::StencilFunc, Cmp::Always);
        device_->setRenderState(RenderState::StencilRef, 1);
        device_->setRenderState(RenderState::StencilWriteMask, writeMask);
        // With culling off both windings reach the stencil stage, which the back-face case depends
        // on.
        device_->setRenderState(RenderState::CullMode, Cull::None);
        if (counterClockwise) {
            // StencilPass is still Keep here, so only the counter-clockwise operation can write. A
            // device that looked at the front-face operation alone would take this draw for
            // harmless.
            device_->setRenderState(RenderState::TwoSidedStencilMode, 1);
            device_->setRenderState(RenderState::CcwStencilFunc, Cmp::Always);
            device_->setRenderState(RenderState::CcwStencilPass, pass);
            drawRect(32, 0, 0, 32, 0.5f, kBlack);  // wound the other way
        } else {
            device_->setRenderState(RenderState::StencilPass, pass);
            drawRect(0, 0, 32, 32, 0.5f, kBlack);
        }
        // Both operations go back to Keep, whichever branch ran, so that no Replace is left for a
        // later case to inherit.
        for (RenderState s : {RenderState::StencilPass, RenderState::CcwStencilPass})
            device_->setRenderState(s, StencilOp::Keep);
        device_->setRenderState(RenderState::TwoSidedStencilMode, 0);
        device_->setRenderState(RenderState::StencilWriteMask, 0xFF);
        device_->setRenderState(RenderState::StencilEnable, 0);
    };
    const auto clearStencil = [&](uint32_t value) { device_->clear(ClearFlags::Stencil, 0, 1.0f, value); };
    struct Case {
        const char* between;
        std::function<void()> action;
        // Whether a clear to 0 right after the action may be skipped, because the whole surface is
        // still known to hold 0.
        bool leftOut;
    };
    Surface* other = device_->createDepthStencilSurface(kSize, kSize, Format::D24S8);
    // This returns a reference the test must release, like the surface it creates itself.
    Surface* own = device_->depthStencilSurface();
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"a draw that writes stencil", [&] { stencilDraw(0xFF, StencilOp::Replace, false); }, false},
        {"a stencil draw that keeps every value", [&] { stencilDraw(0xFF, StencilOp::Keep, false); }, true},
        {"a replacing draw with no bit to write", [&] { stencilDraw(0, StencilOp::Replace, false); }, true},
        {"a back-face draw that writes stencil", [&] { stencilDraw(0xFF, StencilOp::Replace, true); }, false},
        {"a clear of part of the surface",
         [&] {
             // The 1s lie in the top-left corner and the clear covers the lower half only, so they
             // survive it. Taking that clear for one of the whole surface would skip the next
             // clear and leave them in place.
             stencilDraw(0xFF, StencilOp::Replace, false);
             device_->setViewport({0, kSize / 2, kSize, kSize / 2, 0.0f, 1.0f});  // not the drawn corner
             clearStencil(0);
             device_->setViewport({0, 0, kSize, kSize, 0.0f, 1.0f});
         },
         false},
        {"a clear to another value", [&] { clearStencil(5); }, false},
        {"a copy onto the surface",
         [&] {
             // The other surface is filled with 1 while bound, then the own one is bound again
             // before the copy. Its stencil thus changes without a draw or a clear on it.
             device_->setDepthStencilSurface(other);
             device_->clear(ClearFlags::ZBuffer | ClearFlags::Stencil, 0, 1.0f, 1);
             device_->setDepthStencilSurface(own);
             ASSERT_EQ(device_->stretchRect(other, nullptr, own, nullptr, Filter::Point), Result::Ok);
         },
         false},
    };
    for (const Case& c : cases) {
        // Each case starts from a clear of the whole surface to 0, the value the clear under test
        // asks for again.
        device_->clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, kBlack, 1.0f, 0);
        c.action();
        // The snapshot is taken after the action, so clears skipped inside it do not count.
        const uint64_t before = device_->counters().stencilClearsSkipped;
        clearStencil(0);
        EXPECT_EQ(device_->counters().stencilClearsSkipped - before, c.leftOut ? 1u : 0u) << c.between;
        // Whether left out or not, every pixel now holds 0.
        device_->setRenderState(RenderState::StencilEnable, 1);
        // Green passes only where the stencil equals 0; a 1 left behind would keep its pixel
        // black. The depth test is off so that depths from the action cannot hide the square.
        device_->setRenderState(RenderState::StencilFunc, Cmp::Equal);
        device_->setRenderState(RenderState::StencilRef, 0);
        device_->setRenderState(RenderState::ZEnable, 0);
        drawRect(0, 0, kSize, kSize, 0.5f, kGreen);
        device_->setRenderState(RenderState::StencilEnable, 0);
        device_->setRenderState(RenderState::ZEnable, 1);
        const Picture p = readBack();
        // (4, 4) lies in the corner the stencil draws touch, (60, 60) outside it.
        EXPECT_EQ(p.at(4, 4), kGreen) << c.between;
        EXPECT_EQ(p.at(60, 60), kGreen) << c.between;
        keepIfFailed(p, c.between);
    }
    own->release();
    other->release();
}

}  // namespace Tolm::Gpu::Test
