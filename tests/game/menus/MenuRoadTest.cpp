// The game flow over the real main menu and missions list (the hall of fame answering at once):
// the mouse plays, goes back, opens the hall of fame and comes back, while each screen takes over
// the panels of the one it replaces; and on to the first mission's story and briefing and back;
// and the same after signing a new profile in from the main menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "DataHome.h"
#include "MenuScreenFixture.h"
#include "ScreenScript.h"
#include "game/menus/Briefing.h"
#include "game/menus/StoryScreen.h"
#include "game/menus/profile/SignInModul.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/Tweaks.h"
#include "game/state/CommonAssets.h"

namespace {

using MenusTest::MenuScreenFixture;

// A hall of fame that answers "BACK" at once, counting its runs.
class CountedStandIn : public MenusTest::Counting {
public:
    Tolm::WString run(Modul*, bool, bool) override {
        ++runs;
        return kResultBack;
    }
    int runs = 0;
};

TEST_F(MenuScreenFixture, TheMouseGoesFromTheMainMenuToTheMissionsListAndBack) {
    menuManagerModul& menus = *menuManagerModul::instance();
    CountedStandIn hall;
    menuScreens().hallOfFame = [&hall](bool) -> Modul* { return &hall; };
    float mainMenuPanelWhenListReady = -1.0f;
    float listPanelWhenMenuReady = -1.0f;
    MenusTest::onPass = [&](int pass) {
        Modul* now = Modul::current();
        if (now == mainMenu.get()) {
            if (mainMenu->panelVisibility < 1.0f || !menus.staggerAnimationDone(mainMenu.get())) return;
            if (mainMenu->runs == 2 && listPanelWhenMenuReady < 0.0f) listPanelWhenMenuReady = missions->panelVisibility;
            if (mainMenu->runs == 3) {
                menus.state.clear();
                mainMenu->finish(u"STOP");
                return;
            }
            MenusTest::aimAt(*buttonOf(mainMenu->layout, mainMenu->runs == 1 ? u"BTN_PLAY" : u"BTN_HALL"));
        } else if (now == missions.get()) {
            if (missions->panelVisibility < 1.0f) return;
            if (mainMenuPanelWhenListReady < 0.0f) mainMenuPanelWhenListReady = mainMenu->panelVisibility;
            MenusTest::aimAt(*buttonOf(missions->layout, u"BTN_BACK"));
        } else {
            return;
        }
        MenusTest::clickEveryEightPasses(pass);
        if (pass > 5000) {
            ADD_FAILURE() << "still in " << now->name << " after 5000 passes";
            menus.state.clear();
            now->finish(u"STUCK");
        }
    };
    // Loaded before the flow starts, as the start-up's loading screen does.
    loadScreen(*mainMenu);
    loadScreen(*missions);
    menus.load();
    EXPECT_EQ(menus.run(nullptr, true, false), kResultBye);
    EXPECT_EQ(mainMenu->runs, 3);
    EXPECT_EQ(missions->runs, 1);
    EXPECT_EQ(hall.runs, 1) << "the hall of fame answers at once";
    EXPECT_EQ(mainMenuPanelWhenListReady, 0.0f) << "the list comes in once the menu's panel is gone";
    EXPECT_GE(listPanelWhenMenuReady, 0.0f);
    EXPECT_LE(listPanelWhenMenuReady, 0.2f) << "and the menu once the list's has nearly gone";
    EXPECT_EQ(mainMenu->introFlag, 0) << "the intro plays once";
    EXPECT_EQ(mainMenu->introValue, 0.0f);
    EXPECT_EQ(currentMissionEntry, -1) << "nothing chosen";
}

// A fresh profile: PLAY, the first mission chosen in the list, its opening story, the briefing,
// back to the list and back to the menu, all by mouse.
TEST_F(MenuScreenFixture, TheMouseOpensTheFirstMissionsBriefingAndComesBack) {
    menuManagerModul& menus = *menuManagerModul::instance();
    newMissionDebrif& briefing = *newMissionDebrif::instance();
    plotScreen& story = *plotScreen::instance();
    int storyPasses = 0;
    int briefingPasses = 0;
    int missionChosen = -2;
    MenusTest::onPass = [&](int pass) {
        Modul* now = Modul::current();
        guiButton* target = nullptr;
        if (now == mainMenu.get()) {
            if (mainMenu->panelVisibility < 1.0f || !menus.staggerAnimationDone(mainMenu.get())) return;
            if (mainMenu->runs == 2) {
                menus.state.clear();
                mainMenu->finish(u"STOP");
                return;
            }
            target = buttonOf(mainMenu->layout, u"BTN_PLAY");
        } else if (now == missions.get()) {
            if (missions->panelVisibility < 1.0f) return;
            target = buttonOf(missions->layout, missions->runs == 1 ? u"BTN_PLAYMISSION" : u"BTN_BACK");
        } else if (now == &story) {
            ++storyPasses;
            MenusTest::mouseButton(story.inputDelayMs >= 500 && pass % 8 < 4);
            return;
        } else if (now == &briefing) {
            ++briefingPasses;
            if (missionChosen == -2) missionChosen = newMissionsList::currentMissionId();
            if (briefing.descriptionVisibility < 1.0f || frameMoving != 0) return;
            target = buttonOf(briefing.layout, u"BTN_BACK");
        } else {
            return;
        }
        MenusTest::aimAt(*target);
        MenusTest::clickEveryEightPasses(pass);
        if (pass > 8000) {
            ADD_FAILURE() << "still in " << now->name << " after 8000 passes";
            menus.state.clear();
            now->finish(u"STUCK");
        }
    };
    // Loaded before the flow starts, as the start-up's loading screen does.
    for (Modul* screen : std::initializer_list<Modul*>{mainMenu.get(), missions.get(), &briefing, &story})
        loadScreen(*screen);
    menus.load();
    EXPECT_EQ(menus.run(nullptr, true, false), kResultBye);
    EXPECT_EQ(missionChosen, 22) << "the first normal mission";
    EXPECT_GT(storyPasses, 0) << "the campaign's opening story";
    EXPECT_GT(briefingPasses, 0);
    EXPECT_EQ(missions->runs, 2) << "back in the list from the briefing";
    EXPECT_EQ(mainMenu->runs, 2);
    for (Modul* screen : std::initializer_list<Modul*>{&briefing, &story})
        if (screen->loaded) screen->unload();
    // The registries hold the screens' elements: they go first.
    menuManagerModul::instance(true);
    newMissionDebrif::instance(true);
    plotScreen::instance(true);
}

// The road of a first run: change profile in the main menu, a new profile named on the keyboard,
// PLAY, the new profile's first mission, its story, the briefing, back to the list and to the
// menu; the new profile is written.
TEST_F(MenuScreenFixture, ANewProfileSignedInFromTheMainMenuReachesTheBriefingAndComesBack) {
    DataHome home;
    resetProfileList();
    // A new profile has as many mission records as the tuning's campaigns ask for.
    Tolm::loadTweaks();
    menuManagerModul& menus = *menuManagerModul::instance();
    newMissionDebrif& briefing = *newMissionDebrif::instance();
    plotScreen& story = *plotScreen::instance();
    SignInModul& signIn = *SignInModul::instance();
    signIn.stopAnswering();
    // The common overlay too: a profile save shows its save icon.
    for (Modul* screen : std::initializer_list<Modul*>{mainMenu.get(), missions.get(), &briefing, &story, &signIn,
                                                       PopupModulInstance::instance(), CommonAssets::instance()})
        loadScreen(*screen);
    menus.load();

    const auto menuReady = [this, &menus](int runs) {
        return [this, &menus, runs] {
            return Modul::current() == mainMenu.get() && mainMenu->runs == runs && mainMenu->panelVisibility >= 1.0f &&
                   menus.staggerAnimationDone(mainMenu.get());
        };
    };
    const auto listReady = [this](int runs) {
        return [this, runs] {
            return Modul::current() == missions.get() && missions->runs == runs && missions->panelVisibility >= 1.0f;
        };
    };
    const auto clickOn = [](const LayoutGUI& layout, const char16_t* name) {
        return [&layout, name] {
            MenusTest::aimAt(*dynamic_cast<guiButton*>(layout.element(name)));
            MenusTest::pressSelect(true);
        };
    };
    const auto release = [] { MenusTest::pressSelect(false); };
    int missionChosen = -2;
    ScreenTest::ScreenScript script;
    script.then(menuReady(1), clickOn(mainMenu->layout, u"BTN_CHANGEPROFILE"))
        .then(release)
        .newProfile(signIn.layout, u"TEST")
        .click(signIn.layout, u"BTN_SELECT")
        .then(menuReady(1), clickOn(mainMenu->layout, u"BTN_PLAY"))
        .then(release)
        .then(listReady(1), clickOn(missions->layout, u"BTN_PLAYMISSION"))
        .then(release)
        .then([&] { return Modul::current() == &story && story.inputDelayMs >= 500; },
              [] { MenusTest::pressSelect(true); })
        .then(release)
        .then(
            [&] {
                return Modul::current() == &briefing && briefing.descriptionVisibility >= 1.0f && frameMoving == 0;
            },
            [&] {
                missionChosen = newMissionsList::currentMissionId();
                clickOn(briefing.layout, u"BTN_BACK")();
            })
        .then(release)
        .then(listReady(2), clickOn(missions->layout, u"BTN_BACK"))
        .then(release)
        .then(menuReady(2), [&] {
            menus.state.clear();
            mainMenu->finish(u"STOP");
        });
    script.install();
    // A stalled script ends the flow instead of letting the screens repeat.
    const std::function<void(int)> steps = MenusTest::onPass;
    MenusTest::onPass = [&](int pass) {
        if (pass > 30000) {
            menus.state.clear();
            if (Modul* now = Modul::current()) now->finish(u"STALLED");
            return;
        }
        steps(pass);
    };
    EXPECT_EQ(menus.run(nullptr, true, false), kResultBye);
    EXPECT_TRUE(script.done()) << "stopped at step " << script.position();
    const PlayerProfile& profile = GameState::instance()->players[0].profile;
    EXPECT_EQ(profile.name, u"TEST");
    EXPECT_EQ(profile.slot, 0);
    EXPECT_TRUE(std::filesystem::exists(home.savedFile("profiles/00.prof"))) << "the new profile is written";
    EXPECT_EQ(missionChosen, 22) << "the new profile's first mission";
    EXPECT_EQ(missions->runs, 2);

    MenusTest::onPass = nullptr;
    for (Modul* screen : std::initializer_list<Modul*>{&briefing, &story, CommonAssets::instance()})
        if (screen->loaded) screen->unload();
    menuManagerModul::instance(true);
    newMissionDebrif::instance(true);
    plotScreen::instance(true);
    CommonAssets::instance(true);
    resetProfileList();
}

}  // namespace
