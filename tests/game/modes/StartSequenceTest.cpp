// The game mode's start on the run folder's sample data, in the real run loop on a fake clock:
// every screen of the start is loaded once behind the start's loading screen (kLoadModeStarting)
// and the program is handed to the menu flow, which a recorded script takes from the main menu
// through signing in a new profile to the first mission's briefing and back; and, with the
// table's main menu taken away, to the stand-in menu manager, which loads and plays the first
// mission.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DataHome.h"
#include "LoadSpeed.h"
#include "MenusFixture.h"
#include "ScreenLoads.h"
#include "ScreenScript.h"
#include "StartScreensRelease.h"
#include "game/gui/guiButton.h"
#include "game/menus/Briefing.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MissionsList.h"
#include "game/menus/StoryScreen.h"
#include "game/profiles/ProfileList.h"
#include "game/level/Level.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/profile/SignInModul.h"
#include "game/modes/GameLevel.h"
#include "game/modes/PreloadScreens.h"
#include "game/modes/RunGameMode.h"
#include "game/modes/StartingScreens.h"
#include "game/shell/Campaigns.h"
#include "game/state/CommonAssets.h"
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

// The test-side start: without a main menu in the table the start hands the program to the
// stand-in menu manager.
class WithoutMainMenu {
public:
    WithoutMainMenu() : kept_(menuScreens().mainMenu) { menuScreens().mainMenu = nullptr; }
    ~WithoutMainMenu() { menuScreens().mainMenu = kept_; }

private:
    MenuScreens::Getter kept_;
};

TEST_F(StartSequence, LoadsEveryScreenThenPlaysTheFirstMission) {
    WithoutMainMenu standInStart;
    GameState::instance()->players[0].active = 0;
    Tolm::normalCampaignOrder.clear();
    Tolm::hardCampaignOrder.clear();

    struct AtHandOver {
        bool seen = false;
        std::vector<std::string> notLoaded;
        std::vector<std::string> notLoadedOnce;
        bool loaderIdle = false;
        std::vector<int> listened;
        bool objectShared = false;
        bool objectReady = false;
    } handOver;
    bool levelLoadBegun = false;
    int levelPasses = 0;
    bool selectHeld = false;
    bool loadsAwaited = false;
    bool loadsDoneBeforeLogos = false;
    std::vector<Modul*> screens;
    ModesTest::ScreenLoads screenLoads;

    onPass = [&](int) {
        Modul* current = Modul::current();
        // The loads of a fast machine, over before the first logo is: the loading screen never
        // puts up the background that would sign player 0 in (StartSignInTest plays both paths).
        LoadingModul& starting = *LoadingModul::instance();
        if (current == &starting && starting.mode == kLoadModeStarting && !loadsAwaited) {
            loadsAwaited = true;
            loadsDoneBeforeLogos = ModesTest::finishLoads(starting.screensToLoad);
        }
        if (current == StandInMenuManager::instance() && !handOver.seen) {
            // The first pass of the menu manager's loop: the start's loading screen is over.
            handOver.seen = true;
            screens = startingScreens();
            for (Modul* screen : screens)
                if (!screen->isLoaded()) handOver.notLoaded.push_back(screen->name);
            handOver.notLoadedOnce = ModesTest::ScreenLoads::notLoadedOnce(screens);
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
        if (current == loading && loading->mode == kLoadModeInGame) {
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
    EXPECT_EQ(handOver.notLoadedOnce, std::vector<std::string>{});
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
    EXPECT_TRUE(loadsDoneBeforeLogos);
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

// The level viewer's loading screen loads the level preload again before every run of its level.
TEST_F(StartSequence, LevelPreloadLoadedAgainHoldsEachParticleSystemOnce) {
    LevelPreload& preload = *LevelPreload::instance();
    preload.load();
    std::vector<std::string> names;
    for (const ParticleSystemDef& system : Level::particleDefinitions()) names.push_back(system.name);
    ASSERT_EQ(names, (std::vector<std::string>{"blood", "sparks"}));
    for (int pass = 2; pass <= 3; ++pass) {
        preload.load();
        std::vector<std::string> again;
        for (const ParticleSystemDef& system : Level::particleDefinitions()) again.push_back(system.name);
        EXPECT_EQ(again, names) << "load " << pass;
        EXPECT_EQ(Level::particleDurations().size(), names.size()) << "load " << pass;
    }
}

// The game's own start: runGameMode hands the program to the menu flow. By mouse and keyboard:
// change profile in the main menu, a new profile "TEST", PLAY, the first mission in the list,
// its opening story, the briefing, back to the list, back to the menu.
TEST_F(StartSequence, TheGameRunsTheMenuFlowFromTheMainMenuToTheBriefingAndBack) {
    DataHome home;
    resetProfileList();
    SignInModul& signIn = *SignInModul::instance();
    signIn.stopAnswering();
    signIn.load();
    Tolm::backgroundLoader().setPaused(false);
    ASSERT_TRUE(Tolm::Test::eventually([&] { return signIn.isLoaded(); }));

    const auto mainMenuReady = [] {
        newMainMenuModul* menu = newMainMenuModul::instance();
        return Modul::current() == menu && menu->panelVisibility >= 1.0f &&
               menuManagerModul::instance()->staggerAnimationDone(menu);
    };
    const auto listReady = [] {
        return Modul::current() == newMissionsList::instance() && newMissionsList::instance()->panelVisibility >= 1.0f;
    };
    const auto clickOn = [](std::function<LayoutGUI&()> layout, const char16_t* name) {
        return [layout, name] {
            const guiButton* button = dynamic_cast<guiButton*>(layout().element(name));
            const Tolm::Rect r = button->originalStateImage(guiButton::kNormal).rect;
            PlayerControls::instance()->pointers[0] = {r.x + r.width / 2, r.y + r.height / 2};
            pressSelect(true);
        };
    };
    const auto mainMenuLayout = []() -> LayoutGUI& { return newMainMenuModul::instance()->layout; };
    const auto listLayout = []() -> LayoutGUI& { return newMissionsList::instance()->layout; };
    const auto release = [] { pressSelect(false); };
    int missionChosen = -2;
    bool sawIntro = false;
    ScreenTest::ScreenScript script;
    script
        .then([&] { return mainMenuReady() && (sawIntro = newMainMenuModul::instance()->introFlag != 0); },
              clickOn(mainMenuLayout, u"BTN_CHANGEPROFILE"))
        .then(release)
        .click(signIn.layout, u"BTN_NEW")
        .then([&] { return signIn.layout.element(u"LABEL_Info")->isShown(); }, [] {})
        .type(u"TEST")
        .then([] { InputTest::queueKey(13, true); })
        .then([] { InputTest::queueKey(13, false); })
        .click(signIn.layout, u"BTN_SELECT")
        .then(mainMenuReady, clickOn(mainMenuLayout, u"BTN_PLAY"))
        .then(release)
        .then(listReady, clickOn(listLayout, u"BTN_PLAYMISSION"))
        .then(release)
        .then([] { return Modul::current() == plotScreen::instance() && plotScreen::instance()->inputDelayMs >= 500; },
              [] { pressSelect(true); })
        .then(release)
        .then(
            [] {
                newMissionDebrif* briefing = newMissionDebrif::instance();
                return Modul::current() == briefing && briefing->descriptionVisibility >= 1.0f && frameMoving == 0;
            },
            [&] {
                missionChosen = newMissionsList::currentMissionId();
                clickOn([]() -> LayoutGUI& { return newMissionDebrif::instance()->layout; }, u"BTN_BACK")();
            })
        .then(release)
        .then(listReady, clickOn(listLayout, u"BTN_BACK"))
        .then(release)
        .then(mainMenuReady, [] {
            menuManagerModul::instance()->state.clear();
            newMainMenuModul::instance()->finish(u"STOP");
        });
    script.install();
    // A stalled script ends the flow instead of letting the screens repeat.
    const std::function<void(int)> steps = onPass;
    onPass = [&](int pass) {
        if (pass > 40000) {
            menuManagerModul::instance()->state.clear();
            if (Modul* now = Modul::current()) now->finish(u"STALLED");
            return;
        }
        steps(pass);
    };
    Tolm::runGameMode();
    onPass = nullptr;
    pressSelect(false);

    EXPECT_TRUE(script.done()) << "stopped at step " << script.position();
    EXPECT_TRUE(sawIntro) << "the first showing plays the intro";
    const PlayerProfile& profile = GameState::instance()->players[0].profile;
    EXPECT_EQ(profile.name, u"TEST");
    EXPECT_EQ(profile.slot, 0);
    EXPECT_TRUE(std::filesystem::exists(home.savedFile("profiles/00.prof")));
    EXPECT_EQ(missionChosen, 22) << "the new profile's first mission";
    if (signIn.loaded) signIn.unload();
    SignInModul::instance(true);
    resetProfileList();
}

}  // namespace
}  // namespace MenusTest
