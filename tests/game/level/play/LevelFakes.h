#pragma once
// A level whose tick the test writes (or the level's own), on the run loop's fake clock with
// the engine over a recording renderer, wired to the fakes of its neighbours.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LevelFakeServices.h"
#include "game/level/Level.h"

namespace LevelTest {

// A level whose tick runs the test's code, after the level's own tick with realTick.
class TestLevel : public Level::Level {
public:
    void update() override {
        ++ticks;
        if (realTick) ::Level::Level::update();
        if (onUpdate) onUpdate();
    }
    // Records the events it is handed; with realScript the level's own executor runs them.
    int runScriptEvent(const ::Level::LevelScriptEvent& event) override {
        ran.push_back(event.time);
        return realScript ? ::Level::Level::runScriptEvent(event) : 0;
    }
    bool realScript = false;
    bool realTick = false;
    std::function<void()> onUpdate;
    std::vector<float> ran;
    int ticks = 0;
};

// Keeps a stage busy from its start until the level ends it, as enemies that stop the stage do
// until its time runs out.
class MissionCombat : public FakeCombat {
public:
    void startStage(int key, float timeScale, ::Level::Level& level) override {
        FakeCombat::startStage(key, timeScale, level);
        stageBusy = true;
    }
    void endStage(int key) override {
        FakeCombat::endStage(key);
        stageBusy = false;
    }
};

// The engine over a recording renderer, the run loop on a fake clock, the game state with the
// given players active, and a live level wired to the fakes.
class LevelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Active players 0..n-1 with damage 0 and the given maximum health upgrades left alone.
    void activatePlayers(std::initializer_list<int> slots);
    Level::Level& level() { return *level_; }

    std::unique_ptr<TestLevel> level_;
    FakeCombat* combat = nullptr;
    RecordingAudio audio;
    FakeHud hud;
};

}  // namespace LevelTest
