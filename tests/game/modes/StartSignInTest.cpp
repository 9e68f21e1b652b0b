// The game's start with nobody signed in, on the real sign-in screen and main menu, at the two
// speeds a machine may load at. When the loads are done before the two start-up logos are over,
// the loading screen ends at once and the main menu opens the sign-in. When they outlast the
// logos (and here the sign-in too), the loading screen puts up its background and opens the
// sign-in itself while the start's screens are still loading. On either path the sign-in opens
// once and the player signs in a new profile, every start screen has loaded once when the menus
// take over, no file is loaded twice and the main menu follows. The loader's worker is held by a gate, so the speed
// is the test's, not the machine's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "DataHome.h"
#include "LoadSpeed.h"
#include "MenusFixture.h"
#include "ScreenLoads.h"
#include "ScreenScript.h"
#include "StartScreensRelease.h"
#include "engine/core/Log.h"
#include "game/menus/MainMenu.h"
#include "game/menus/profile/SignInModul.h"
#include "game/modes/RunGameMode.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/ShellClock.h"

namespace MenusTest {
namespace {

struct StartPath {
    const char* name;
    // Whether the loads are held until the sign-in is over.
    bool loadsOutlastLogos;
    // The screen the sign-in opens over.
    const char* signInOver;
};
void PrintTo(const StartPath& path, std::ostream* out) { *out << path.name; }

// The sign-in's runs, counted as each ends: a frame that looks for the screen open would take
// two openings in a row for one.
int signInRuns = 0;
void countSignInRun() {
    if (Modul::current() == SignInModul::instance()) ++signInRuns;
}

class StartSignIn : public MenusFixture, public testing::WithParamInterface<StartPath> {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        Tolm::engineLog->levelOff[4] = false;  // "BGLoading <path>" for every load
        signInRuns = 0;
        Tolm::setRunEndHookForTests(&countSignInRun);
    }
    void TearDown() override {
        Tolm::setRunEndHookForTests(nullptr);
        Tolm::engineLog->levelOff[4] = true;
        resetProfileList();
        ModesTest::releaseStartScreens();
        MenusFixture::TearDown();
    }
};

std::vector<std::string> notLoaded(const std::vector<Modul*>& screens) {
    std::vector<std::string> names;
    for (Modul* screen : screens)
        if (!screen->isLoaded()) names.push_back(screen->name);
    return names;
}

// How often the loader's worker loaded each path, from its log lines.
std::map<std::string, int> loadsByPath(const std::string& out) {
    std::map<std::string, int> loads;
    std::istringstream lines(out);
    const std::string mark = "BGLoading ";
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(mark)) ++loads[line.substr(mark.size())];
    return loads;
}

TEST_P(StartSignIn, ThePlayerSignsInOnceEveryScreenLoadsOnceAndTheMainMenuFollows) {
    const StartPath& path = GetParam();
    DataHome home;
    resetProfileList();
    GameState::instance()->players[0].active = 0;
    SignInModul& signIn = *SignInModul::instance();
    signIn.stopAnswering();
    ModesTest::ScreenLoads screenLoads;
    testing::internal::CaptureStdout();
    // The loading screen's own screens load before its first frame, as they do in the game; the
    // gate holds only the loads of the start's screens.
    LoadingModul::instance()->loadOwnScreens();
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    std::unique_ptr<ModesTest::LoaderGate> gate;
    if (path.loadsOutlastLogos) gate = std::make_unique<ModesTest::LoaderGate>(loader);

    struct Seen {
        std::vector<Modul*> startScreens;
        bool loadsDoneBeforeLogos = false;
        std::string signInParent;
        std::vector<std::string> loadingAtSignIn;
        std::vector<std::string> loadingAfterSignIn;
        bool menuReached = false;
        std::vector<std::string> loadingAtMenu;
        std::vector<std::string> notLoadedOnceAtMenu;
        bool loaderIdleAtMenu = false;
    } seen;
    bool signInWasRunning = false;

    const auto mainMenuReady = [] {
        newMainMenuModul* menu = newMainMenuModul::instance();
        return Modul::current() == menu && menu->panelVisibility >= 1.0f &&
               menuManagerModul::instance()->staggerAnimationDone(menu);
    };
    ScreenTest::ScreenScript script;
    script.then([&] { return Modul::current() == &signIn; }, [] {})
        .newProfile(signIn.layout, u"TEST")
        .click(signIn.layout, u"BTN_SELECT")
        .then(mainMenuReady, [] {
            menuManagerModul::instance()->state.clear();
            newMainMenuModul::instance()->finish(u"STOP");
        });
    script.install();
    const std::function<void(int)> steps = onPass;
    onPass = [&](int pass) {
        LoadingModul& loading = *LoadingModul::instance();
        Modul* current = Modul::current();
        if (current == &loading && loading.mode == kLoadModeStarting && seen.startScreens.empty()) {
            seen.startScreens = loading.screensToLoad;
            // A fast machine: the loads are over long before the first logo is.
            if (!path.loadsOutlastLogos) seen.loadsDoneBeforeLogos = ModesTest::finishLoads(seen.startScreens);
        }
        if (signIn.isRunning() && !signInWasRunning) {
            seen.signInParent = signIn.parent != nullptr ? signIn.parent->name : "";
            seen.loadingAtSignIn = notLoaded(seen.startScreens);
        }
        // A slow machine: the loads outlast the sign-in too, and the loading screen goes on
        // waiting for them with the player signed in.
        if (!signIn.isRunning() && signInWasRunning && gate) {
            seen.loadingAfterSignIn = notLoaded(seen.startScreens);
            gate->open();
        }
        signInWasRunning = signIn.isRunning();
        if (current == newMainMenuModul::instance() && !seen.menuReached) {
            seen.menuReached = true;
            seen.loadingAtMenu = notLoaded(seen.startScreens);
            seen.notLoadedOnceAtMenu = ModesTest::ScreenLoads::notLoadedOnce(seen.startScreens);
            seen.loaderIdleAtMenu = loader.isIdle();
        }
        // A stalled flow ends instead of letting the screens repeat.
        if (pass > 40000) {
            menuManagerModul::instance()->state.clear();
            if (current != nullptr) current->finish(u"STALLED");
            return;
        }
        steps(pass);
    };

    Tolm::runGameMode();
    const std::string out = testing::internal::GetCapturedStdout();
    onPass = nullptr;
    pressSelect(false);

    EXPECT_TRUE(script.done()) << "stopped at step " << script.position();
    ASSERT_EQ(seen.startScreens.size(), 17u);
    if (!path.loadsOutlastLogos) {
        EXPECT_TRUE(seen.loadsDoneBeforeLogos);
        EXPECT_EQ(seen.loadingAtSignIn, std::vector<std::string>{});
    } else {
        EXPECT_FALSE(seen.loadingAtSignIn.empty()) << "the sign-in opened after every screen had loaded";
        EXPECT_EQ(seen.loadingAfterSignIn, seen.loadingAtSignIn);
    }
    EXPECT_EQ(seen.signInParent, path.signInOver);
    EXPECT_EQ(signInRuns, 1);
    EXPECT_TRUE(seen.menuReached);
    EXPECT_EQ(seen.loadingAtMenu, std::vector<std::string>{});
    EXPECT_EQ(seen.notLoadedOnceAtMenu, std::vector<std::string>{});
    EXPECT_TRUE(seen.loaderIdleAtMenu);
    std::map<std::string, int> loadedTwice = loadsByPath(out);
    EXPECT_GT(loadedTwice.size(), 100u) << "the start's loads were not all seen";
    std::erase_if(loadedTwice, [](const auto& entry) { return entry.second < 2; });
    EXPECT_EQ(loadedTwice, (std::map<std::string, int>{}));

    const PlayerInfo& player = GameState::instance()->players[0];
    EXPECT_EQ(player.active, 1);
    EXPECT_EQ(player.profile.name, u"TEST");
    EXPECT_EQ(player.profile.slot, 0);
    EXPECT_TRUE(std::filesystem::exists(home.savedFile("profiles/00.prof")));
    if (signIn.loaded) signIn.unload();
}

INSTANTIATE_TEST_SUITE_P(Paths, StartSignIn,
                         testing::Values(StartPath{"LoadsDoneBeforeTheLogos", false, "newMainMenuModul"},
                                         StartPath{"LoadsOutlastTheLogos", true, "LoadingModul"}),
                         [](const testing::TestParamInfo<StartPath>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace MenusTest
