// The renderer front: which renderer each render mode builds, a failed initialisation, and the
// lost-device cycle of present, reset query and reset with the device's answers put in.
#include <gtest/gtest.h>

#include <deque>

#include "PipelineFixture.h"
#include "render/CreateRender.h"
#include "render/Render_DX9.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

class ScriptedRender : public Render_DX9 {
public:
    std::deque<Gpu::Result> presents, levels;
    std::deque<bool> resets;
    int sleeps = 0, presented = 0, resetCalls = 0;

protected:
    Gpu::Result presentDevice() override {
        ++presented;
        return take(presents, Gpu::Result::Ok);
    }
    Gpu::Result cooperativeLevel() override { return take(levels, Gpu::Result::Ok); }
    bool resetContext() override {
        ++resetCalls;
        return take(resets, true);
    }
    void sleepWhileLost() override { ++sleeps; }

private:
    template <class T>
    static T take(std::deque<T>& queue, T otherwise) {
        if (queue.empty()) return otherwise;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

TEST(RenderFront, LostDeviceCycle) {
    using R = Gpu::Result;
    // Lost at present, still lost at the query: no reset, and the next frame presents again.
    ScriptedRender render;
    render.presents = {R::DeviceLost};
    render.levels = {R::DeviceLost};
    render.present();
    EXPECT_TRUE(render.deviceLost());
    EXPECT_EQ(render.sleeps, 1);
    EXPECT_FALSE(render.needsReset());
    EXPECT_FALSE(render.deviceLost());
    render.present();
    EXPECT_EQ(render.presented, 2);
    EXPECT_EQ(render.sleeps, 1);

    // Lost, then ready for a reset: the first reset fails and the flag stays; the retry works.
    render.presents = {R::DeviceLost};
    render.levels = {R::DeviceNotReset, R::DeviceNotReset};
    render.resets = {false, true};
    render.present();
    ASSERT_TRUE(render.needsReset());
    render.reset();
    EXPECT_TRUE(render.deviceLost());
    ASSERT_TRUE(render.needsReset());
    render.reset();
    EXPECT_FALSE(render.deviceLost());
    EXPECT_EQ(render.resetCalls, 2);
    EXPECT_FALSE(render.needsReset());

    // Other failures are not a lost device: no sleep, nothing to reset.
    const int sleeps = render.sleeps;
    render.presents = {R::InvalidCall};
    render.present();
    EXPECT_FALSE(render.deviceLost());
    EXPECT_EQ(render.sleeps, sleeps);
}

class RenderFactoryTest : public PipelineTest {
protected:
    // The factory makes its own device context on the fixture's window.
    void SetUp() override {
        PipelineTest::SetUp();
        if (HasFatalFailure()) return;
        dx9Context->shutdown();
        delete dx9Context;
        dx9Context = nullptr;
    }
};

TEST_F(RenderFactoryTest, RenderModesBuildTheirRenderers) {
    struct Case {
        int32_t mode;
        int kind;  // 0 device, 1 two screens, 2 generic
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{4, 1}, Case{2, 2}, Case{3, 2}, Case{5, 2}}) {
        Tolm::RenderParams params = params_;
        params.renderMode = c.mode;
        IRender* render = createRender(params);
        ASSERT_NE(render, nullptr) << c.mode;
        EXPECT_EQ(getRender(), render);
        const int kind = dynamic_cast<Render_3DSEmu*>(render) != nullptr      ? 1
                         : dynamic_cast<Render_GenericEmu*>(render) != nullptr ? 2
                                                                                : 0;
        EXPECT_EQ(kind, c.kind) << c.mode;
        EXPECT_NE(dynamic_cast<Render_DX9*>(render), nullptr);
        EXPECT_EQ(render->getParams().renderMode, c.mode);
        render->shutdown();
        delete render;
        setRender(nullptr);
    }
}

TEST_F(RenderFactoryTest, FailedInitialisationLeavesNoRenderer) {
    Tolm::RenderParams params = params_;
    params.windows[0].window = nullptr;  // no window: no device
    EXPECT_EQ(createRender(params), nullptr);
    EXPECT_EQ(getRender(), nullptr);
    EXPECT_EQ(dx9Context, nullptr);
}

}  // namespace
}  // namespace Tolm_render::Test
