#include "LevelFakes.h"

#include "audio/manager/SoundManager.h"
#include "engine/math/Random.h"
#include "frame/Engine.h"
#include "frame/FakeRender.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"

namespace LevelTest {

namespace {

int64_t now = 0;
int64_t fakeClock() { return now; }
void pass() { now += 10000; }

std::unique_ptr<Tolm::Test::RecordingRender> fakeRender;
Tolm_render::IRender* makeRender(const Tolm::RenderParams&) { return fakeRender.get(); }

}  // namespace

void LevelFixture::SetUp() {
    now = 0;
    resetRunLoopForTests();
    Tolm::setShellClockForTests(&fakeClock);
    Tolm::setPassHookForTests(&pass);
    fakeRender = std::make_unique<Tolm::Test::RecordingRender>();
    Tolm::Engine::setRenderFactory(&makeRender);
    Tolm::engine.flags = 0x102;
    Tolm::EngineConfig config;
    config.windows[0] = {nullptr, 1, 1280, 720, 1.0f, 0};
    ASSERT_TRUE(Tolm::engine.start(config));
    Tolm::seedRandom(7);

    Level::scriptEvents().clear();
    Level::bonusDefs().clear();
    Level::particleDurations().clear();
    Level::harmSets().clear();
    Level::footstepSets().clear();

    level_ = std::make_unique<TestLevel>();
    auto fake = std::make_unique<FakeCombat>();
    combat = fake.get();
    level_->setCombat(std::move(fake));
    level_->setAudio(&audio);
    level_->setHud(&hud);
}

void LevelFixture::TearDown() {
    if (level_) level_->unload();
    level_.reset();
    Tolm::engine.shutdown();
    fakeRender.reset();
    Tolm::Engine::setRenderFactory(nullptr);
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
        p.damage = -1;
    }
    for (int slot : slots) {
        game.players[slot].active = 1;
        game.players[slot].damage = 0;
    }
}

}  // namespace LevelTest
