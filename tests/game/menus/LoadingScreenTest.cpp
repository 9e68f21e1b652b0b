// The loading screen over the run folder's layout and the real background loader, on the fake
// clock: the three modes, the prompt, hints, control pages, the main-player-changed popup, a
// failed level's box and a load of many images.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MenusFixture.h"
#include "ScreenScript.h"
#include "draw2d/Image.h"
#include "engine/strings/WideNarrow.h"
#include "game/SampleTexts.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/level/Level.h"
#include "game/menus/MouseLegendCheck.h"
#include "game/shell/Campaigns.h"
#include "game/shell/ScreenResults.h"

namespace {

using MenusTest::MenusFixture;

// Runs a test's check before each of its ticks.
class TestLoading : public LoadingModul {
public:
    // The count goes up before the check runs, so the first tick is 1 and the check sees the state
    // left by the tick before it. A test that looks for a change at tick n is therefore reading
    // the work of tick n - 1.
    void update() override {
        ++ticks;
        if (beforeTick) beforeTick(ticks);
        LoadingModul::update();
    }
    int ticks = 0;
    std::function<void(int)> beforeTick;
};

// A screen that asks for images.
class ImageScreen : public MenusTest::Counting {
public:
    explicit ImageScreen(std::vector<std::string> paths) : paths_(std::move(paths)) {}
    void loadResources() override {
        for (const std::string& path : paths_) images.push_back(loadImage(path, false));
    }
    std::vector<Tolm::Image*> images;

private:
    std::vector<std::string> paths_;
};

class LoadingScreen : public MenusFixture {
protected:
    void TearDown() override {
        if (loading.loaded) loading.unload();
        MenusFixture::TearDown();
    }
    ElementGUI* element(const char16_t* name) { return loading.layout.element(name); }
    float alpha(const char16_t* name) { return dynamic_cast<guiCanvas*>(element(name))->alpha; }
    const Tolm::WString& label(const char16_t* name) { return dynamic_cast<guiLabel*>(element(name))->text(); }
    // Presses select once the background is shown and the check saw what it needed.
    void selectWhen(std::function<bool(int)> ready) {
        // The check is captured by value because the hook outlives this call. Select is pressed
        // again on each tick for which the check holds and is still down when show() returns, so
        // the caller releases it.
        loading.beforeTick = [ready](int tick) {
            if (ready(tick)) MenusTest::pressSelect(true);
        };
    }

    TestLoading loading;
};

// One sample of each logo's alpha is taken before each tick, so index i holds what i ticks have
// left. The fades are then measured as distances between indices: at 10 ms a tick, 350 ms is 35
// samples and 2000 ms is 200.
TEST_F(LoadingScreen, StartingWithNothingToLoadPlaysBothLogosAndEndsTheNextTick) {
    std::vector<float> logo1, logo2;
    std::vector<int> phases;
    loading.beforeTick = [&](int) {
        logo1.push_back(alpha(u"CANVAS_Logo1"));
        logo2.push_back(alpha(u"CANVAS_Logo2"));
        phases.push_back(loading.phase);
    };
    EXPECT_EQ(loading.show(kLoadModeStarting, {}), kResultLoadSuccessful);
    // Tick indices where a logo is first full, first below full again, and hidden again.
    const auto edges = [](const std::vector<float>& a, size_t from) {
        // For the alphas 0, 0.5, 1, 1, 0.5, 0 from index 0 the answer is 2, 4, 5. Each search goes
        // on from the one before, and one that finds nothing stops at the size, which makes the
        // distances below come out wrong instead of reading past the end.
        size_t full = from;
        while (full < a.size() && a[full] < 1.0f) ++full;
        size_t leaving = full;
        while (leaving < a.size() && a[leaving] >= 1.0f) ++leaving;
        size_t gone = leaving;
        while (gone < a.size() && a[gone] > 0.0f) ++gone;
        return std::vector<size_t>{full, leaving, gone};
    };
    const std::vector<size_t> first = edges(logo1, 0), second = edges(logo2, first[2]);
    EXPECT_NEAR(static_cast<int>(first[0]), 35, 2) << "350 ms in";
    EXPECT_NEAR(static_cast<int>(first[1] - first[0]), 200, 2) << "2000 ms shown";
    EXPECT_NEAR(static_cast<int>(first[2] - first[1]), 35, 2) << "350 ms out";
    EXPECT_NEAR(static_cast<int>(second[0] - first[2]), 36, 2);
    EXPECT_NEAR(static_cast<int>(second[1] - second[0]), 200, 2);
    EXPECT_NEAR(static_cast<int>(second[2] - second[1]), 35, 2);
    // The last sample sits at size - 1, so a difference of 2 allows one more tick after the first
    // sample with the logo hidden.
    EXPECT_LE(static_cast<int>(logo2.size() - second[2]), 2) << "ends the tick after the last logo";
    EXPECT_TRUE(element(u"CANVAS_BackgroundSTARTING")->isHidden()) << "no background without a wait";
    // Needed beside the next check, since a total of 0 is also a multiple of 45.
    EXPECT_GT(MenusTest::sleptMs, 0) << "45 ms a frame";
    EXPECT_EQ(MenusTest::sleptMs % 45, 0);
}

TEST_F(LoadingScreen, AfterGameWithEverythingLoadedEndsOnItsFirstTickWithoutFadingOut) {
    EXPECT_EQ(loading.show(kLoadModeAfterGame, {}), kResultLoadSuccessful);
    EXPECT_EQ(loading.ticks, 1);
    EXPECT_EQ(Fade::instance()->direction, 0) << "only the first frame's fade from black ran";
    EXPECT_TRUE(Tolm::menuFonts);
}

// G goes down at tick 100 and stays down, so if it ended the wait the run would stop some 1600
// ticks early. Select follows at tick 1700.
TEST_F(LoadingScreen, InGameWaitsForSelectAndOtherButtonsOnlyTurnTheMarkerGreen) {
    std::vector<std::pair<int, Tolm::WString>> prompts;
    int heldTicks = 0;
    bool sawBackground = false;
    loading.beforeTick = [&](int tick) {
        sawBackground = sawBackground || element(u"CANVAS_BackgroundINGAME")->isShown();
        // Counter and text are taken together before a tick, so the pair belongs to the same
        // finished tick. While the counter is 0 the blinking has not begun, and nothing is
        // recorded.
        if (loading.blinkCounter > 0) prompts.push_back({loading.blinkCounter, label(u"LABEL_Wait")});
        heldTicks += loading.buttonHeld;
        if (tick == 100) InputTest::queueKey('G', true);
        if (tick == 1700) MenusTest::pressSelect(true);
    };
    EXPECT_EQ(loading.show(kLoadModeInGame, {}), kResultLoadSuccessful);
    InputTest::queueKey('G', false);
    MenusTest::pressSelect(false);
    EXPECT_TRUE(sawBackground);
    EXPECT_GE(loading.ticks, 1700) << "waits for select";
    EXPECT_GT(heldTicks, 1000) << "G (button 2) held turns the marker green";
    ASSERT_GT(prompts.size(), 1500u);
    for (const auto& [counter, text] : prompts) {
        // Integer division cuts the counter into stretches of 750: 740 / 750 is 0 and the prompt
        // shows, 750 gives 1 and the label is empty, 1500 gives 2 and it shows again.
        const bool shown = (counter / 750) % 2 == 0;
        EXPECT_EQ(text, shown ? sampleText(u"PC_PressContinue") : u"") << counter;
    }
    EXPECT_EQ(prompts.front().first, 10);
    EXPECT_EQ(Fade::instance()->direction, 1) << "fades to black before it ends";
}

TEST_F(LoadingScreen, HintsFromTheLevelNumberAndNoneLeaveIndexZero) {
    // Mission 23 (index 22) and the demo's copy of it (level02, index 1) have a hint of their
    // own after the two common ones; mission 22 has none.
    const struct {
        const char* language;
        int levelIndex;
        size_t hints;
        const char16_t* ownHint;
    } rows[] = {{"en", 22, 3, u"HINT MISSION_23_1"},
                {"en", 1, 3, u"HINT MISSION_2_1"},
                {"en", 21, 2, nullptr},
                {"none", 22, 0, nullptr}};
    for (const auto& row : rows) {
        Tolm::localisation.load(row.language);
        Tolm::currentLevelIndex = row.levelIndex;
        // Without the reset the second row would already be past tick 20 and press select on its
        // first tick.
        loading.ticks = 0;
        selectWhen([](int tick) { return tick > 20; });
        EXPECT_EQ(loading.show(kLoadModeInGame, {}), kResultLoadSuccessful);
        MenusTest::pressSelect(false);
        EXPECT_EQ(loading.hints.size(), row.hints) << row.language << row.levelIndex;
        // The size was only checked with EXPECT, which lets the test go on; the guard keeps
        // hints[2] from being read in a shorter list.
        if (row.ownHint != nullptr && loading.hints.size() == 3) {
            EXPECT_EQ(loading.hints[2], Tolm::localisation.text(row.ownHint));
        }
        if (row.hints == 0) {
            EXPECT_EQ(loading.hintIndex, 0u);
            EXPECT_EQ(label(u"LABEL_hint"), u"");
        }
    }
    Tolm::localisation.load("en");
}

TEST_F(LoadingScreen, ControlPagesByDeviceAndTheirRotation) {
    GameState& game = *GameState::instance();
    const struct {
        std::vector<int> pads;  // players on pads, in pad slots 0, 1, ...
        bool mouse;             // player 0 active on mouse and keyboard
        size_t pages;
        bool rotates;
    } rows[] = {{{}, true, 1, false}, {{1}, true, 2, true}, {{1, 2}, false, 2, true}};
    // The mouse alone gives one page that stands still; the mouse and a pad give two that take
    // turns; two pads give two as well, though both are the same page.
    for (const auto& row : rows) {
        for (int p = 0; p < 4; ++p) game.players[p].active = 0;
        game.players[0].active = row.mouse ? 1 : 0;
        // Pads get their slots in the order of the list, not by player number: player 1 alone sits
        // in slot 0.
        int slot = 0;
        for (int player : row.pads) {
            game.players[player].active = 1;
            InputTest::queueConnect(slot++, Tolm::kDevicePad);
        }
        // The connections are only queued above; they are drained and polled before show(), so the
        // devices are known when the pages are chosen.
        InputTest::drain();
        PlayerControls::instance()->poll();
        std::vector<unsigned> pageAt;
        int shownFrom = -1;
        loading.ticks = 0;
        loading.beforeTick = [&](int tick) {
            if (shownFrom < 0 && element(u"CANVAS_BackgroundINGAME")->isShown()) shownFrom = tick;
            // pageAt[i] is taken before tick i + 1 while shownFrom holds a tick number; that
            // difference of one lies within the tolerance of 2 below.
            pageAt.push_back(loading.controlPageIndex);
            if (tick > 1200) MenusTest::pressSelect(true);
        };
        loading.show(kLoadModeInGame, {});
        MenusTest::pressSelect(false);
        ASSERT_EQ(loading.controlPages.size(), row.pages);
        // Two pads have equal pages, so turning from one to the other shows in controlPageIndex
        // alone; that is why the test follows the index and not the page.
        if (row.pads.size() == 2) {
            EXPECT_EQ(loading.controlPages[0], loading.controlPages[1]);
        }
        const bool changed =
            std::any_of(pageAt.begin(), pageAt.end(), [&](unsigned p) { return p != pageAt.front(); });
        EXPECT_EQ(changed, row.rotates);
        if (row.rotates) {
            const size_t firstChange =
                std::find_if(pageAt.begin(), pageAt.end(), [&](unsigned p) { return p != pageAt.front(); }) -
                pageAt.begin();
            EXPECT_NEAR(static_cast<int>(firstChange) - shownFrom, 500, 2) << "every 5000 ms of shown background";
        }
        // Kind 0 takes the pad out of its slot again, so the next row starts without it.
        for (int s = 0; s < slot; ++s) InputTest::queueConnect(s, 0);
        InputTest::drain();
    }
}

// The mouse and keyboard's legend: one row to each key or button in the picture and its name
// right of it, every name aligned alike; no two rows overlap.
TEST_F(LoadingScreen, TheMouseLegendHasOneRowToEachKeyOrButtonAndNoTwoOverlap) {
    GameState::instance()->players[0].active = 1;
    loading.beforeTick = [&](int tick) {
        if (tick > 100) MenusTest::pressSelect(true);
    };
    loading.show(kLoadModeInGame, {});
    MenusTest::pressSelect(false);
    const auto* picture = dynamic_cast<guiCanvas*>(element(u"CANVAS_Myszka"));
    ASSERT_NE(picture, nullptr);
    MenusTest::expectOneRowToEachKeyOrButton([&](const char16_t* name) { return dynamic_cast<guiLabel*>(element(name)); },
                                      picture->rect());
}

TEST_F(LoadingScreen, TheMainPlayerChangedPopupStaysJustOverTwoSecondsAndTheFlagStaysSet) {
    GameState::instance()->mainPlayerChanged = 1;
    int popupPasses = 0;
    // Passes are counted while the popup is the current screen. At 10 ms a pass two seconds are
    // 200 passes, and the bounds of 201 and 204 put its end just past them.
    MenusTest::onPass = [&](int) {
        if (Modul::current() == PopupModulInstance::instance()) ++popupPasses;
    };
    EXPECT_EQ(loading.show(kLoadModeInGame, {}), kResultMainPlayerChanged);
    EXPECT_GE(popupPasses, 201);
    EXPECT_LE(popupPasses, 204);
    // The flag is still 1, so whoever handles the result can still see it; the loading screen must
    // not clear it.
    EXPECT_EQ(GameState::instance()->mainPlayerChanged, 1);
    EXPECT_EQ(Fade::instance()->direction, 1);
}

// A level whose archive is refused: the player is told over the loading screen as its load
// ends, in place of the prompt to go on, and the screen ends on the box's answer.
TEST_F(LoadingScreen, InGameALevelThatFailedIsToldOverTheScreenInPlaceOfThePrompt) {
    Level::Level level;
    level.setArchive("data/no_such_archive.zip", "");
    bool prompted = false;
    // The result sticks once the prompt has been seen, so a prompt that came up and went again
    // still fails the test.
    loading.beforeTick = [&](int) {
        prompted = prompted || label(u"LABEL_Wait") == Tolm::localisation.text(u"PC_PressContinue");
    };
    PopupModul& box = *PopupModulInstance::instance();
    const Modul* over = nullptr;
    bool overDrawn = false;
    Tolm::WString told;
    ScreenTest::ScreenScript script;
    script
        .then([&] { return Modul::current() == &box; },
              [&] {
                  // Copied while the box is up: the expectations run after show() has returned,
                  // when the box may no longer hold these values.
                  over = box.parent;
                  overDrawn = box.drawParent;
                  told = box.message;
              },
              0)
        .click(box.layout, u"BTN_CENTER");
    script.install();
    loading.show(kLoadModeInGame, {&level});
    EXPECT_TRUE(level.loadError());
    EXPECT_TRUE(script.done()) << "no box";
    EXPECT_FALSE(prompted) << "asked to click to continue";
    EXPECT_EQ(told, sampleText(u"LEVEL_LOAD_FAILED"));
    EXPECT_EQ(over, &loading);
    EXPECT_TRUE(overDrawn);
    EXPECT_EQ(Fade::instance()->direction, 1) << "fades to black before it ends";
    level.unload();
}

TEST_F(LoadingScreen, StartingAndAfterGameIgnoreTheFlag) {
    GameState::instance()->mainPlayerChanged = 1;
    EXPECT_EQ(loading.show(kLoadModeAfterGame, {}), kResultLoadSuccessful);
}

TEST_F(LoadingScreen, AMissingImageEndsTheLoad) {
    // The second picture does not exist. The load has to end all the same and count the screen as
    // loaded; only the first image is required to be ready.
    ImageScreen screen({"data/menu/cursor.png", "data/menu/no_such_picture.png"});
    EXPECT_EQ(loading.show(kLoadModeAfterGame, {&screen}), kResultLoadSuccessful);
    EXPECT_TRUE(screen.isLoaded());
    EXPECT_TRUE(screen.images[0]->isReady());
    screen.unload();
}

TEST_F(LoadingScreen, WaitingForAScreenIsLoggedEveryFiveSeconds) {
    class Slow : public MenusTest::Counting {
    public:
        Slow() { name = "slowScreen"; }
        // 12'000'000 on the fake clock is 12 s: reports fall at 5 s and 10 s, and the wait is over
        // before a third at 15 s, hence two.
        bool isLoaded() override { return MenusTest::now >= 12'000'000; }
    } slow;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(loading.show(kLoadModeAfterGame, {&slow}), kResultLoadSuccessful);
    const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    size_t reports = 0;
    // The first hit must also show an empty loader queue; the later searches match the shorter
    // text. Each goes on one character past the last hit, or it would find the same report again.
    for (size_t at = printed.find("still waiting for: slowScreen; loader queue 0"); at != std::string::npos;
         at = printed.find("still waiting for: slowScreen", at + 1))
        ++reports;
    EXPECT_EQ(reports, 2u) << printed.substr(0, 2000);
}

// The waits for a screen's load leave the processor to the loader between their empty frames:
// frames drawn back to back took it from the loader on a machine of few cores, and the wait
// grew longer. The screen here is ready after 150 ms of real time.
TEST_F(LoadingScreen, WaitsForAScreenRestBetweenTheirEmptyFrames) {
    class Slow : public MenusTest::Counting {
    public:
        void loadResources() override { readyAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(150); }
        // loaded is asked first, because readyAt means nothing until loadResources() has set it.
        bool isLoaded() override { return loaded && std::chrono::steady_clock::now() >= readyAt; }
        std::chrono::steady_clock::time_point readyAt;
    };
    const struct {
        const char* wait;
        void (*run)(Modul&);
    } rows[] = {
        {"the loading screen's own screens", [](Modul& screen) { LoadingModul::loadAndWait(screen); }},
        {"a menu screen", [](Modul& screen) {
             screen.load();
             menuManagerModul::waitUntilLoaded(screen);
         }},
    };
    Tolm::Test::RecordingRender& render = *Tolm::Test::recordingEngineRender();
    for (const auto& row : rows) {
        Slow slow;
        render.journal.take();
        const auto start = std::chrono::steady_clock::now();
        row.run(slow);
        // The upper bound on frames grows with the measured wait, so a slow machine does not fail
        // it: 150 ms allows 150 / 5 + 2 = 32 frames. Frames drawn back to back could go far past
        // that.
        const auto waitedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        const auto calls = render.journal.take();
        const auto presents = std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.name == "present"; });
        EXPECT_TRUE(slow.isLoaded()) << row.wait;
        EXPECT_GE(presents, 2) << row.wait << ": the window keeps being drawn";
        // At least 5 ms between frames, and one more for a frame drawn as the wait ends.
        EXPECT_LE(presents, waitedMs / 5 + 2) << row.wait << ": " << presents << " frames in " << waitedMs << " ms";
    }
}

// Under ThreadSanitizer this is the loading screen polling the loader thread's queue.
TEST_F(LoadingScreen, TwoHundredImagesThroughTheRealLoader) {
    const std::filesystem::path folder = "data/test_loading";
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < 200; ++i) {
        const std::string path = (folder / ("image" + std::to_string(i) + ".png")).string();
        // The copies stay in the run folder between runs and are made only where missing;
        // copy_file without options fails on a file that already exists.
        if (!std::filesystem::exists(path))
            std::filesystem::copy_file("data/menu/cursor.png", path);
        paths.push_back(path);
    }
    ImageScreen screen(paths);
    EXPECT_EQ(loading.show(kLoadModeAfterGame, {&screen}), kResultLoadSuccessful);
    EXPECT_TRUE(screen.isLoaded());
    for (Tolm::Image* image : screen.images) EXPECT_TRUE(image->isReady());
    screen.unload();
}

}  // namespace
