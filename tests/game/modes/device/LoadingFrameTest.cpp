// The game mode's start-up loading screen on the frame device: the start sequence runs on the
// fake clock over the run folder's sample data, its images reach the device through the real
// background loader, and the screen is drawn and read back while it shows its first logo. The
// frame is kept as a PNG under the build tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LevelFrameFixture.h"
#include "MenusFixture.h"
#include "StartScreensRelease.h"
#include "game/gui/ElementGUI.h"
#include "game/level/Level.h"
#include "game/menus/MenuScreens.h"
#include "game/modes/PreloadScreens.h"
#include "game/modes/RunGameMode.h"
#include "game/modes/StartingScreens.h"
#include "game/state/CommonAssets.h"
#include "scene/SceneArena.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

// The menus' run loop on the fake clock, made from outside a test so that the device fixture
// can hold it.
class StartRig : public MenusTest::MenusFixture {
public:
    void start() { SetUp(); }
    void stop() {
        ModesTest::releaseStartScreens();
        Level::particleDefinitions().clear();
        TearDown();
    }
    void TestBody() override {}
};

int channel(uint32_t argb, int shift) { return static_cast<int>(argb >> shift & 0xFF); }

class LoadingFrames : public LevelFrameTest {
protected:
    void SetUp() override {
        LevelFrameTest::SetUp();
        if (HasFatalFailure()) return;
        rig_.start();
        if (HasFatalFailure()) return;
        // The engine runs over its recording renderer; loads and draws go to the device.
        setRender(&render_);
    }
    void TearDown() override {
        rig_.stop();
        LevelFrameTest::TearDown();
    }

    std::vector<uint32_t> frame(Modul& screen) {
        queue_->reset();
        queue_->setClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        Tolm_render::RenderWindow* engineWindow = Tolm::renderViews[0].window();
        Tolm::renderViews[0].setWindow(&window_);
        Tolm::beginSceneFrame(&arena_, queue_);
        screen.render();
        Tolm::endSceneFrame();
        Tolm::renderViews[0].setWindow(engineWindow);
        return drawFrame();
    }

    StartRig rig_;
    Tolm::SceneArena arena_;
};

TEST_F(LoadingFrames, TheStartShowsTheFirstLogo) {
    std::vector<uint32_t> pixels;
    MenusTest::onPass = [&](int) {
        Modul* current = Modul::current();
        LoadingModul* loading = LoadingModul::instance();
        ElementGUI* logo = loading->layout.element(u"CANVAS_Logo1");
        if (current == loading && loading->mode == kLoadModeStarting && loading->phase == 0 &&
            loading->logoIndex == 0 && logo != nullptr && logo->isShown() && loading->logoHoldMs <= 1000 &&
            pixels.empty()) {
            frame(*loading);  // labels show the texts of the frame before, as in the game
            pixels = frame(*loading);
        }
        // Handed over: the menu manager leaves before its first update.
        if (current == gameMenuManager()) current->finish(u"TEST");
    };
    testing::internal::CaptureStdout();
    Tolm::runGameMode();
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    savePicture("LoadingFrames_starting", pixels, kWidth, kHeight);
    // The first logo fills the screen: a dusk sky, blue at the top and warm at the bottom, where
    // the clear colour (magenta) would show around a smaller picture.
    const uint32_t top = pixels[static_cast<size_t>(2 * kWidth + 2)];
    EXPECT_GT(channel(top, 0), channel(top, 16)) << std::hex << top;
    EXPECT_GT(channel(top, 8), 0) << std::hex << top;
    const uint32_t bottom = pixels[static_cast<size_t>((kHeight - 3) * kWidth + kWidth - 3)];
    EXPECT_GT(channel(bottom, 16), channel(bottom, 0)) << std::hex << bottom;
    EXPECT_GT(channel(bottom, 8), 0) << std::hex << bottom;
    // The game's name in gold letters across the middle row of the picture.
    int gold = 0;
    for (int x = 0; x < kWidth; ++x) {
        const uint32_t pixel = pixels[static_cast<size_t>(kHeight * 46 / 100 * kWidth + x)];
        if (channel(pixel, 16) > 0xA0 && channel(pixel, 8) > 0x70 && channel(pixel, 0) < channel(pixel, 8)) ++gold;
    }
    EXPECT_GT(gold, 8);
}

}  // namespace
}  // namespace Tolm_render::Test
