// The game mode's start on the run folder's sample data, in the real run loop on a fake clock:
// every screen of the start is loaded behind the "STARTING" loading screen, the program is
// handed to the stand-in menu manager, and the first mission is loaded and played.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenusFixture.h"
#include "StartScreensRelease.h"
#include "game/level/Level.h"
#include "game/menus/MenuScreens.h"
#include "game/modes/GameLevel.h"
#include "game/modes/PreloadScreens.h"
#include "game/modes/RunGameMode.h"
#include "game/modes/StartingScreens.h"
#include "game/shell/Campaigns.h"
#include "game/shell/CommonAssets.h"
#include "scene/object/Object.h"

namespace MenusTest {
namespace {

// A screen that asks for what a level asks for.
class Asking : public Counting {};

class StartSequence : public MenusFixture {
protected:
    void TearDown() override {
        ModesTest::releaseStartScreens();
        MenusFixture::TearDown();
    }
};

TEST_F(StartSequence, LoadsEveryScreenThenPlaysTheFirstMission) {
    GameState::instance()->players[0].active = 0;
    Tolm::normalCampaignOrder.clear();
    Tolm::hardCampaignOrder.clear();

    struct AtHandOver {
        bool seen = false;
        std::vector<std::string> notLoaded;
        bool loaderIdle = false;
        std::vector<int> listened;
        bool objectShared = false;
        bool objectReady = false;
    } handOver;
    bool levelLoadBegun = false;
    int levelPasses = 0;
    bool selectHeld = false;
    std::vector<Modul*> screens;

    onPass = [&](int) {
        Modul* current = Modul::current();
        if (current == StandInMenuManager::instance() && !handOver.seen) {
            // The first pass of the menu manager's loop: the start's loading screen is over.
            handOver.seen = true;
            screens = startingScreens();
            for (Modul* screen : screens)
                if (!screen->isLoaded()) handOver.notLoaded.push_back(screen->name);
            handOver.loaderIdle = Tolm::backgroundLoader().isIdle();
            handOver.listened = PlayerControls::instance()->listenedPlayers();
            // What a level asks for later is what the preload holds, already loaded.
            Asking level;
            Tolm::Object* asked = level.loadObject("data/assets/grunt.3DN");
            Tolm::Object* held = LevelPreload::instance()->loadObject("data/assets/grunt.3DN");
            handOver.objectShared = asked != nullptr && asked == held;
            handOver.objectReady = asked != nullptr && asked->isReady();
            level.unload();
        }
        // The recorded input: once the mission is loaded, select goes on from the loading
        // screen; the level then runs 100 ticks and is left.
        LoadingModul* loading = LoadingModul::instance();
        Level::Level* level = Level::Level::instance();
        if (current == loading && loading->mode == "INGAME") {
            levelLoadBegun = levelLoadBegun || level->loaded;
            if (!selectHeld) pressSelect(true);
            selectHeld = true;
        }
        if (current == level) {
            if (selectHeld) pressSelect(false);
            selectHeld = false;
            if (++levelPasses == 100) level->finishWith(u"LEFT BY THE TEST");
        }
    };

    testing::internal::CaptureStdout();
    Tolm::runGameMode();
    const std::string out = testing::internal::GetCapturedStdout();

    const std::vector<int> normal = {22, 0, 1, 2, 3, 4, 20, 5, 6, 7, 8, 9};
    const std::vector<int> hard = {23, 10, 11, 12, 13, 14, 21, 15, 16, 17, 18, 19};
    EXPECT_EQ(Tolm::normalCampaignOrder, normal);
    EXPECT_EQ(Tolm::hardCampaignOrder, hard);
    EXPECT_NE(out.find("Online services are unavailable\n"), std::string::npos);

    ASSERT_TRUE(handOver.seen);
    EXPECT_TRUE(handOver.notLoaded.empty()) << handOver.notLoaded.front();
    EXPECT_TRUE(handOver.loaderIdle);
    EXPECT_EQ(handOver.listened, std::vector<int>{0});
    EXPECT_TRUE(handOver.objectShared);
    EXPECT_TRUE(handOver.objectReady);

    // The list in its load order, with the names of the screens not built yet.
    std::vector<std::string> names;
    for (Modul* screen : screens) names.push_back(screen->name);
    const std::vector<std::string> expectedNames = {
        "LevelPreload",     "CommonAssets",    "PopupModulInstance", "LevelExtraPreload", "PopupModulInstance2",
        "plotScreen",       "newMainMenuModul", "newHallOfFame",     "newRanks",          "newMissionsList",
        "newMissionDebrif", "newUpgradeTree",  "newMissionSummary",  "newAchievements",   "newOptions",
        "GameSpyLogInModul", "menuManagerModul"};
    EXPECT_EQ(names, expectedNames);

    // Nobody was signed in: the menu manager signed player 0 in, then loaded mission 23.
    EXPECT_EQ(GameState::instance()->players[0].active, 1);
    EXPECT_TRUE(levelLoadBegun);
    EXPECT_EQ(Tolm::currentLevelIndex, 22);
    const size_t signIn = out.find("No main menu yet: player 0 signs in\n");
    EXPECT_NE(signIn, std::string::npos);
    const size_t mission = out.find("No main menu yet: mission 23\n");
    EXPECT_NE(mission, std::string::npos);
    EXPECT_GT(mission, signIn);
    EXPECT_NE(out.find("Level::loadMOD - 1"), std::string::npos);
    EXPECT_EQ(levelPasses, 100);
    EXPECT_NE(out.find("Mission 23: LEFT BY THE TEST\n"), std::string::npos);
}

TEST_F(StartSequence, ExtraPreloadReadsItsListOnce) {
    LevelExtraPreload& extra = *LevelExtraPreload::instance();
    extra.load();
    ASSERT_EQ(extra.objects, std::vector<std::string>{"data/assets/rifle.3DN"});
    Tolm::Object* first = extra.loadObject("data/assets/rifle.3DN");
    extra.unload();
    extra.objects.push_back("data/assets/grunt.3DN");
    extra.load();
    // The kept list is requested again, with what was added to it, and the file is not read.
    EXPECT_EQ(extra.objects.size(), 2u);
    EXPECT_NE(extra.loadObject("data/assets/grunt.3DN"), nullptr);
    EXPECT_NE(first, nullptr);
}

}  // namespace
}  // namespace MenusTest
