#pragma once
// The main menu and the missions list on the run folder's sample data, in the real run loop on
// the fake clock, driven by the mouse (the pointer held on a button while select goes down and
// up) or by a pad in input slot 0 as the main player. Both screens are reached through the
// screens table, which the fixture points at its own instances.
#include <functional>
#include <memory>

#include "MenusFixture.h"
#include "game/gui/guiButton.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/MissionsList.h"
#include "game/shell/Campaigns.h"

namespace MenusTest {

// Runs a test's code before each tick of the screen; a finished screen skips the tick.
template <class Screen>
class Ticked : public Screen {
public:
    void update() override {
        ++ticks;
        if (beforeTick) beforeTick(ticks);
        if (!this->finished) Screen::update();
    }
    void refreshHints() override {
        ++hintRefreshes;
        Screen::refreshHints();
    }
    Tolm::WString run(Modul* parentScreen, bool withParentDrawn, bool withParentUpdated) override {
        ++runs;
        return Screen::run(parentScreen, withParentDrawn, withParentUpdated);
    }
    int runs = 0;
    int ticks = 0;
    int hintRefreshes = 0;
    std::function<void(int)> beforeTick;
};

using TestMainMenu = Ticked<newMainMenuModul>;
using TestMissionsList = Ticked<newMissionsList>;

// Twelve zeroed records per campaign and the first normal mission open, as a new profile has.
inline void freshProfile(PlayerInfo& player) {
    player.profile.missions.assign(24, MissionRecord{});
    player.profile.missions[22].unlocked = 1;
}

// The pointer on the middle of the button's resting place.
inline void aimAt(const guiButton& button) {
    const Tolm::Rect r = button.originalStateImage(guiButton::kNormal).rect;
    PlayerControls::instance()->pointers[0] = {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
}

inline void mouseButton(bool down) {
    InputTest::heldButtons = down ? 1 : 0;
    InputTest::queuePointer(down ? 1 : 0, 0, 0);
}

// Select down for four passes, up for four, over and over.
inline void clickEveryEightPasses(int pass) {
    if (pass % 4 == 0) mouseButton(pass % 8 == 0);
}

// Player 1 on a pad in input slot 0, made the main player: focus mode.
inline void padAsMainPlayer() {
    InputTest::queueConnect(0, Tolm::kDevicePad);
    InputTest::drain();
    PlayerControls::instance()->poll();
    GameState::instance()->players[1].active = 1;
    GameState::instance()->setMainPlayer(1);
}

// A pad control of slot 0 (18: button 2, 19: select, 7: back, 4: up, 5: down).
inline void padControl(int code, bool down) { InputTest::queueDevice(0, code, {down ? 1.0f : 0.0f}); }

// The panel table's entries of the main menu and the missions list on these two.
inline void pointPanelsAt(newMainMenuModul* mainMenu, newMissionsList* missions) {
    MenuPanels& panels = menuPanels();
    panels.mainMenuVisibility = [mainMenu] { return &mainMenu->panelVisibility; };
    panels.mainMenuStatistics = [mainMenu] { return &mainMenu->statsPanelValue; };
    panels.drawLogoPanel = [mainMenu] { mainMenu->drawLogoPanel(); };
    panels.drawBlackStripe = [mainMenu](float alpha) { mainMenu->drawBlackStripe(alpha); };
    panels.drawProfileShortStats = [mainMenu](float alpha) { mainMenu->drawProfileShortStats(alpha); };
    panels.missionsListVisibility = [missions] { return &missions->panelVisibility; };
    panels.missionsListStatistics = [missions] { return &missions->statsPanelValue; };
    panels.drawMissionTable = [missions] { missions->drawMissionTable(); };
    panels.missionsListLayout = [missions] { return &missions->layout; };
}

class MenuScreenFixture : public MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        Tolm::fillCampaignOrders();
        for (PlayerInfo& player : GameState::instance()->players) freshProfile(player);
        saved_ = menuScreens();
        mainMenu = std::make_unique<TestMainMenu>();
        missions = std::make_unique<TestMissionsList>();
        MenuScreens& table = menuScreens();
        table.mainMenu = [this](bool) -> Modul* { return mainMenu.get(); };
        table.missionsList = [this](bool) -> Modul* { return missions.get(); };
        table.frameLayout = [this] { return &mainMenu->layout; };
        table.clearFirstShowing = [this] { mainMenu->introFlag = 0; };
        savedPanels_ = menuPanels();
        pointPanelsAt(mainMenu.get(), missions.get());
        currentMissionEntry = -1;
    }
    void TearDown() override {
        // A select left down would reach the next test's screens.
        MenusTest::onPass = nullptr;
        MenusTest::pressSelect(false);
        for (Modul* screen : {static_cast<Modul*>(mainMenu.get()), static_cast<Modul*>(missions.get())})
            if (screen->loaded) screen->unload();
        mainMenu.reset();
        missions.reset();
        menuScreens() = saved_;
        menuPanels() = savedPanels_;
        currentMissionEntry = -1;
        MenusFixture::TearDown();
    }
    // Loads the screen and waits until the loader has it ready.
    void loadScreen(Modul& screen) {
        screen.load();
        Tolm::backgroundLoader().setPaused(false);
        ASSERT_TRUE(Tolm::Test::eventually([&] { return screen.isLoaded(); }));
    }
    static guiButton* buttonOf(const LayoutGUI& layout, const char16_t* name) {
        return dynamic_cast<guiButton*>(layout.element(name));
    }

    std::unique_ptr<TestMainMenu> mainMenu;
    std::unique_ptr<TestMissionsList> missions;

private:
    MenuScreens saved_;
    MenuPanels savedPanels_;
};

}  // namespace MenusTest
