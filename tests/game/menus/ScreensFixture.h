#pragma once
// The briefing, story, summary and credits screens on the run folder's sample layouts, inside
// the real run loop on the fake clock. The screens they hand over to are stand-ins: a frame
// layout of the eleven shared canvases, a missions list layout with its mission canvases, and
// panel values of the neighbours that the test sets and reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenusFixture.h"
#include "audio/manager/LanguageFlag.h"
#include "audio/manager/SoundCategory.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/Briefing.h"
#include "game/menus/Credits.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/MissionSummary.h"
#include "game/menus/StoryScreen.h"
#include "game/state/CommonAssets.h"

namespace ScreensTest {

// Pad codes of the first input slot: the pad's A (select) and B (back).
constexpr int kPadSelect = 9;
constexpr int kPadBack = 7;

class ScreensFixture : public MenusTest::MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        savedScreens_ = menuScreens();
        savedPanels_ = menuPanels();
        std::vector<std::string> frame = {"1920, 1080, 0"};
        int i = 0;
        for (const char16_t* canvasName : menuManagerModul::kFrameCanvasNames) {
            frame.push_back("layer frame.png " + Tolm::narrow(canvasName) + " " + std::to_string(60 * i) + " " +
                            std::to_string(40 * i) + " 200 100");
            ++i;
        }
        frameLayout.loadLines("frame/", frame);
        std::vector<std::string> list = {"1920, 1080, 0"};
        for (int n = 1; n <= 24; ++n)
            list.push_back("layer row.png CANVAS_Level" + std::to_string(n) + " 100 " + std::to_string(40 * n) +
                           " 600 40");
        missionsListLayout.loadLines("list/", list);

        MenuScreens& screens = menuScreens();
        screens.frameLayout = [this] { return &frameLayout; };
        screens.currentMissionId = [this] { return selection; };
        screens.missionsList = [this](bool) -> Modul* { return &missionsList; };
        MenuPanels& panels = menuPanels();
        panels.missionsListVisibility = [this] { return &listVisibility; };
        panels.missionsListStatistics = [this] { return &listStatistics; };
        panels.missionsListLayout = [this] { return &missionsListLayout; };
        panels.mainMenuVisibility = [this] { return &mainMenuVisibility; };
        panels.upgradeTreePanel = [this] { return &upgradePanels[0]; };
        panels.upgradeTreeSecondPanel = [this] { return &upgradePanels[1]; };
        panels.drawMissionTable = [this] { ++missionTableDraws; };
    }
    void TearDown() override {
        for (Modul* screen : std::initializer_list<Modul*>{newMissionDebrif::instance(), plotScreen::instance(),
                                                           newMissionSummary::instance(), newCreditsModul::instance(),
                                                           CommonAssets::instance()})
            if (screen->loaded) screen->unload();
        newMissionDebrif::instance(true);
        plotScreen::instance(true);
        newMissionSummary::instance(true);
        newCreditsModul::instance(true);
        CommonAssets::instance(true);
        menuScreens() = savedScreens_;
        menuPanels() = savedPanels_;
        creditsSettings() = {};
        setJapaneseLanguage(false);
        MenusFixture::TearDown();
    }

    struct Run {
        Tolm::WString answer;
        // Passes from the start to the answer.
        int passes = 0;
        // Still running at the last pass, and ended there by the test.
        bool stopped = false;
    };
    // Runs the screen through run; at lastPass, while the screen is the running one, the test
    // ends it with "STOPPED". each sees every pass, counted from the start.
    static Run runScreen(Modul& screen, int lastPass, const std::function<Tolm::WString()>& run,
                         const std::function<void(int)>& each = nullptr) {
        const int first = MenusTest::passes;
        Run got;
        MenusTest::onPass = [&](int pass) {
            if (each) each(pass - first);
            if (pass - first >= lastPass && Modul::current() == &screen) {
                got.stopped = true;
                screen.finish(u"STOPPED");
            }
        };
        got.answer = run();
        got.passes = MenusTest::passes - first;
        MenusTest::onPass = nullptr;
        return got;
    }

    // Loads the screen through the background loader and waits for it.
    static void loadScreen(Modul& screen) {
        screen.load();
        Tolm::backgroundLoader().setPaused(false);
        ASSERT_TRUE(Tolm::Test::eventually([&] { return screen.isLoaded(); }));
    }
    template <class T>
    static T* element(const LayoutGUI& layout, const char16_t* name) {
        return dynamic_cast<T*>(layout.element(name));
    }
    // The names of the sounds of the category loaded now.
    static std::vector<std::string> loaded(int category) {
        std::vector<std::string> names;
        for (const auto& entry : SoundManager::instance()->entries(category)) names.push_back(entry.name);
        return names;
    }
    // The main player on a pad in input slot 0 (player 1), in focus mode.
    static void padAsMainPlayer() {
        InputTest::queueConnect(0, Tolm::kDevicePad);
        InputTest::drain();
        PlayerControls::instance()->poll();
        GameState::instance()->players[1].active = 1;
        GameState::instance()->setMainPlayer(1);
    }
    static void pad(int code, bool down) { InputTest::queueDevice(0, code, {down ? 1.0f : 0.0f}); }

    LayoutGUI frameLayout;
    LayoutGUI missionsListLayout;
    MenusTest::Counting missionsList;
    int selection = 22;
    float listVisibility = 0.0f;
    float listStatistics = 0.0f;
    float mainMenuVisibility = 0.0f;
    float upgradePanels[2] = {};
    int missionTableDraws = 0;

private:
    MenuScreens savedScreens_;
    MenuPanels savedPanels_;
};

}  // namespace ScreensTest
