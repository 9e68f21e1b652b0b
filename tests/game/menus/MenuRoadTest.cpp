// The game flow over the real main menu and missions list (the hall of fame answering at once):
// the mouse plays, goes back, opens the hall of fame and comes back, while each screen takes over
// the panels of the one it replaces.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MenuScreenFixture.h"

namespace {

using MenusTest::MenuScreenFixture;

// A hall of fame that answers "BACK" at once, counting its runs.
class CountedStandIn : public MenusTest::Counting {
public:
    Tolm::WString run(Modul*, bool, bool) override {
        ++runs;
        return u"BACK";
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
    EXPECT_EQ(menus.run(nullptr, true, false), u"bye");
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

}  // namespace
