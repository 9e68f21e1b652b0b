/*
 * Sets up a live level for a test and takes it down again. The clock moves only when the pass hook
 * runs, the engine records, the random seed is fixed and the global script tables start empty. The
 * level must be unloaded and destroyed while the engine still runs, so teardown does that first.
 */
#include "LevelFakes.h"

#include "audio/manager/SoundManager.h"
#include "engine/math/Random.h"
#include "frame/Engine.h"
#include "frame/RecordingEngine.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"

namespace LevelTest {

namespace {

int64_t now = 0;
int64_t fakeClock() { return now; }
void pass() { now += 10000; }


}  // namespace

void LevelFixture::SetUp() {
    now = 0;
    resetRunLoopForTests();
    Tolm::setShellClockForTests(&fakeClock);
    Tolm::setPassHookForTests(&pass);
    ASSERT_TRUE(Tolm::Test::startRecordingEngine());
    Tolm::seedRandom(7);

    Level::scriptEvents().clear();
    Level::bonusDefs().clear();
    Level::particleDurations().clear();
    Level::harmSets().clear();
    Level::footstepSets().clear();

    level_ = std::make_unique<TestLevel>();
    auto fake = std::make_unique<FakeCombat>();
    // Taken before the move below gives the fake away; valid only as long as the fake lives.
    combat = fake.get();
    level_->setCombat(std::move(fake));
    level_->setAudio(&audio);
    level_->setHud(&hud);
}

void LevelFixture::TearDown() {
    // A test may have destroyed the level itself.
    if (level_) level_->unload();
    level_.reset();
    Tolm::Test::stopRecordingEngine();
    Tolm::setShellClockForTests(nullptr);
    Tolm::setPassHookForTests(nullptr);
    GameState::instance(true);
    PlayerControls::instance(true);
    SoundManager::instance(true);
}

void LevelFixture::activatePlayers(std::initializer_list<int> slots) {
    GameState& game = *GameState::instance();
    for (PlayerInfo& p : game.players) {
        p.active = 0;
        // -1 marks a slot without a player, 0 an unhurt one.
        p.damage = -1;
    }
    for (int slot : slots) {
        game.players[slot].active = 1;
        game.players[slot].damage = 0;
    }
}

}  // namespace LevelTest
