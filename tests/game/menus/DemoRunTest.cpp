// The demo run mode in-process on the run folder: the sample mission installed as level02
// loaded by the demo, the loading screen, the briefing, the mission played to its end by its
// own script over a combat stand-in whose kills give points, and the hall of fame with the
// player placed and the name closed. Driven by a recorded script of clicks and presses.
#include <gtest/gtest.h>

#include <memory>

#include "DataHome.h"
#include "DemoScreensRelease.h"
#include "LevelFakes.h"
#include "MenusFixture.h"
#include "ScreenScript.h"
#include "game/level/Level.h"
#include "game/menus/DemoScreens.h"
#include "game/menus/HallOfFameModul.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/RunDemoMode.h"
#include "game/menus/SecretCodeModul.h"

namespace {

using ScreenTest::ScreenScript;

std::unique_ptr<LevelTest::TestLevel> level;

class DemoRun : public MenusTest::MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        home_ = std::make_unique<DataHome>();
        saved_ = menuScreens();
        menuScreens().level = [](bool destroy) -> Level::Level* {
            if (destroy) {
                level.reset();
                return nullptr;
            }
            if (!level) {
                level = std::make_unique<LevelTest::TestLevel>();
                level->setCombat(std::make_unique<LevelTest::MissionCombat>());
                level->setAudio(nullptr);
                level->setHud(nullptr);
                level->realTick = true;
                level->realScript = true;
            }
            return level.get();
        };
        script.install();
    }
    void TearDown() override {
        DemoTest::releaseDemoScreens();
        if (level && level->loaded) level->unload();
        menuScreens() = saved_;
        level.reset();
        home_.reset();
        MenusFixture::TearDown();
    }

    std::unique_ptr<DataHome> home_;
    MenuScreens saved_;
    ScreenScript script;
};

TEST_F(DemoRun, TheSampleMissionWonEndsInTheHallOfFameWithThePlayerPlaced) {
    // The guest signed in; select goes on from the loading screen once everything is loaded.
    GameState::instance()->players[0].active = 1;
    const auto press = [] {
        MenusTest::pressSelect(true);
    };
    script.then([] { return Modul::current() == LoadingModul::instance() && Tolm::backgroundLoader().isIdle(); },
                press, 4, 100)
        .then([] { MenusTest::pressSelect(false); })
        .click(MissionDebrifModul::instance()->layout, u"BTN_START")
        .then([] { return Modul::current() == level.get(); },
              [] {
                  // The combat stand-in's kills: points as the mission goes.
                  level->onUpdate = [] {
                      if (level->levelClock > 20.0f) GameState::instance()->players[0].mission.score = 4250;
                  };
              })
        .click(SecretCodeModul::instance()->layout, u"BTN_CENTER")
        .then([] { return Modul::current() == HallOfFameModul::instance(); }, press, 4, 20)
        .then([] { MenusTest::pressSelect(false); })
        .click(HallOfFameModul::instance()->layout, u"BTN_BACK")
        .click(MissionDebrifModul::instance()->layout, u"BTN_BACK")
        .click(PopupModulInstance::instance()->layout, u"BTN_RIGHT");
    runDemoMode();
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->levelDir, "data/levels/level02/");
    EXPECT_FALSE(level->loadError()) << level->loadErrorMessage();
    const ScoreTable& table = HallOfFameModul::instance()->table;
    EXPECT_EQ(table.row(2).score, 4250) << "placed third of the shipped table";
    EXPECT_EQ(table.row(2).name[0], 'A') << "the name's first letter written when it closed";
    EXPECT_TRUE(std::filesystem::exists(home_->savedFile("hs_save")));
}

}  // namespace
