// The renderer front: which renderer each render mode builds, a failed initialisation, and the
// lost-device cycle of present, reset query and reset with the device's answers put in.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "LogCapture.h"
#include "FrameFixture.h"
#include "render/CreateRender.h"
#include "render/RenderWindow.h"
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

    // Other failures are not a lost device: no sleep, nothing to reset; they are logged, but
    // not once per frame.
    const int sleeps = render.sleeps;
    render.presents = {R::InvalidCall, R::InvalidCall, R::InvalidCall};
    LogCapture log;
    for (int i = 0; i < 3; ++i) render.present();
    const std::string text = log.text();
    EXPECT_FALSE(render.deviceLost());
    EXPECT_EQ(render.sleeps, sleeps);
    EXPECT_NE(text.find("Present failed"), std::string::npos) << text;
    EXPECT_EQ(text.find("Present failed"), text.rfind("Present failed")) << text;
}

using RenderFactoryTest = OwnContextTest;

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
        render->takeDeviceThread();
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

namespace Tolm_render::Test {
namespace {

TEST_F(RenderFactoryTest, EmulatedScreenIsTurnedByItsRotation) {
    Tolm::RenderParams params = params_;
    params.renderMode = 2;
    IRender* render = createRender(params);
    ASSERT_NE(render, nullptr);
    render->takeDeviceThread();
    device_ = dx9Context->device();
    RenderWindow* window = render->getWindow(0);
    ASSERT_NE(window->emulationBackBuffer(), nullptr);
    // Quadrants of the picture: top left red, top right green, bottom left blue, bottom right white.
    const uint32_t colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    dx9Context->setRenderTargets(nullptr, window->backBuffer(), nullptr, nullptr, nullptr, false);
    constexpr int h = kSize / 2;
    for (int i = 0; i < 4; ++i) {
        dx9Context->setViewport({(i % 2) * h, (i / 2) * h, (i % 2) * h + h, (i / 2) * h + h}, 0.0f, 1.0f);
        dx9Context->clear(true, false, false, colors[i], 1.0f, 0);
    }
    struct Case {
        int32_t rotation;
        int quadrantFrom[4];  // the source quadrant shown in each screen quadrant
    };
    for (const Case& c : {Case{0, {0, 1, 2, 3}}, Case{45, {0, 1, 2, 3}}, Case{90, {2, 0, 3, 1}},
                          Case{180, {3, 2, 1, 0}}, Case{270, {1, 3, 0, 2}}}) {
        drawEmulatedScreen(window, c.rotation);
        const std::vector<uint32_t> pixels = readSurface(window->emulationBackBuffer());
        keepPicture(pixels, kSize, kSize, ("rotation" + std::to_string(c.rotation)).c_str());
        for (int q = 0; q < 4; ++q) {
            const int x = (q % 2) * h + h / 2, y = (q / 2) * h + h / 2;
            EXPECT_EQ(pixels[static_cast<size_t>(y * kSize + x)] & 0xFFFFFFu, colors[c.quadrantFrom[q]] & 0xFFFFFFu)
                << "rotation " << c.rotation << " quadrant " << q;
        }
    }
    render->shutdown();
    delete render;
    setRender(nullptr);
    device_ = nullptr;
}

}  // namespace
}  // namespace Tolm_render::Test
