// One 10 ms tick of the sample mission (level23) in its third stage, with the stage's two
// enemies live and shooting at the player, as the shell runs it: the game state, the level's
// script, map, camera, combat manager, particles and HUD, then the sound manager; no frame
// drawn. The mission is loaded from the run folder through the background loader, as the game
// loads it, and played from its start on the level's own tick; the enemies that hold the first
// two stages are shot down through the combat manager as they come. Every measured tick moves
// the enemies' colliders to their poses, as a tick after a drawn frame does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "frame/RecordingEngine.h"
#include "game/BenchGame.h"
#include "audio/AudioDevice.h"
#include "audio/manager/SoundManager.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/EnemyType.h"
#include "game/combat/Mechanic.h"
#include "game/gui/LayoutGUI.h"
#include "game/level/Level.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "nullrender/NullRender.h"
#include "startup/EngineStatics.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMeasuredStage = 2;
// Far more ticks than the rail and the first two stages take to reach the third (about 35 s).
constexpr int kTicksToStage = 15000;

// The engine, the game's texts and tuning, and the mission's level with its combat manager,
// over the run folder, for as long as it lives.
class MissionSession {
public:
    MissionSession() {
        if (!fs::exists(fs::path(TOLM_RUN_DIR) / "data/ai.zip") ||
            !fs::exists(fs::path(TOLM_RUN_DIR) / "data/levels/level23"))
            return;
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        previous_ = fs::current_path();
        fs::current_path(TOLM_RUN_DIR);
        if (!Tolm::Test::startRecordingEngine()) return;
        engineStarted_ = true;
        (void)Tolm::initAudio();  // on the dummy driver: the mixer runs as in the game
        Tolm::loadFonts(Tolm::kUiScale);
        Tolm::localisation.load("en");
        Tolm::loadTweaks();
        registerStandardRecognizers();
        // One player on the mouse and keyboard.
        BenchGame::setInputSlots(0);
        PlayerControls::instance(true);
        GameState& game = *GameState::instance();
        for (PlayerInfo& p : game.players) {
            p.active = 0;
            p.damage = -1;
        }
        game.players[0].active = 1;
        game.players[0].damage = 0;
        game.mainPlayerIndex = 0;
        level_ = std::make_unique<Level::Level>();
        auto combat = std::make_unique<Mechanic>();
        mechanic_ = combat.get();
        level_->setCombat(std::move(combat));
        Tolm::backgroundLoader().setPaused(false);
    }
    ~MissionSession() {
        if (engineStarted_) {
            ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
            loader.setPaused(true);
            while (!loader.sleeping()) std::this_thread::yield();
            if (level_) level_->unload();
            level_.reset();
            clearRecognizersForTests();
            Level::particleDefinitions().clear();
            Level::particleDurations().clear();
            Level::scriptEvents().clear();
            Level::footstepSets().clear();
            Level::harmSets().clear();
            combatLists().clear();
            collisionWorld().clear();
            Tolm::releaseFonts();
            Tolm::Test::stopRecordingEngine();
            GameState::instance(true);
            PlayerControls::instance(true);
            SoundManager::instance(true);
        }
        if (!previous_.empty()) fs::current_path(previous_);
    }

    bool ready() const { return level_ != nullptr; }
    Level::Level& level() { return *level_; }
    Mechanic& mechanic() { return *mechanic_; }

    // The preloads and the mission's load through the loader; false when it failed.
    bool load() {
        Level::Level& level = *level_;
        Level::Level::preloadParticles(&level);
        level.loadFootsteps();
        level.loadHarmSounds();
        level.setLevel("data/levels/level23/", 22);
        level.load();
        while (!level.isLoaded()) std::this_thread::yield();
        while (!Tolm::backgroundLoader().isIdle()) std::this_thread::yield();
        return !level.loadError();
    }

private:
    Tolm_render::NullRender textures_;  // makes a texture of any file it is given
    fs::path previous_;
    bool engineStarted_ = false;
    std::unique_ptr<Level::Level> level_;
    Mechanic* mechanic_ = nullptr;
};

// Shoots down every live enemy that holds the level's current stage.
void shootStageHolders(Level::Level& level, Mechanic& mechanic) {
    for (SpawnPoint& spawn : mechanic.spawnPoints) {
        if (!spawn.live() || spawn.stageKey != level.stageKey || spawn.releasesStage || spawn.hitPoints <= 0.0f)
            continue;
        const EnemyType* type = spawn.type();
        const std::string zone = type->hitZones.empty() ? std::string("body") : type->hitZones.begin()->first;
        bool headShot = false;
        spawn.takeHit(level.camera, 0, zone, 0, level, 1000.0f, headShot, true);
    }
}

int liveSpawns(const Mechanic& mechanic) {
    int live = 0;
    for (const SpawnPoint& spawn : mechanic.spawnPoints) live += spawn.live() ? 1 : 0;
    return live;
}

// Plays the mission from its start to the moment every enemy of the measured stage is live.
bool playToStage(Level::Level& level, Mechanic& mechanic) {
    level.start();
    for (int tick = 0; tick < kTicksToStage && !level.finished; ++tick) {
        const bool inStage = level.state == Level::RunState::Stage && level.stageKey == kMeasuredStage;
        if (inStage) {
            bool allLive = true;
            for (const SpawnPoint& spawn : mechanic.spawnPoints)
                if (spawn.stageKey == kMeasuredStage && !spawn.live()) allLive = false;
            if (allLive) return true;
        } else if (level.state == Level::RunState::Stage) {
            shootStageHolders(level, mechanic);
        }
        level.update();
    }
    return false;
}

void BM_MissionTick(benchmark::State& state) {
    MissionSession session;
    if (!session.ready()) {
        state.SkipWithError("no run folder with the sample mission (build the target sample-data)");
        return;
    }
    if (!session.load()) {
        state.SkipWithError(("the sample mission did not load: " + session.level().loadErrorMessage()).c_str());
        return;
    }
    Level::Level& level = session.level();
    Mechanic& mechanic = session.mechanic();
    if (!playToStage(level, mechanic)) {
        state.SkipWithError("the mission did not reach its third stage with its enemies live");
        return;
    }
    PlayerInfo& player = GameState::instance()->players[0];
    const int maximum = player.profile.maxHealth();
    int damageTaken = -player.damage;
    for (auto _ : state) {
        mechanic.refreshColliders();
        // The shell's tick: the game state's, the level's, then the sound manager's.
        level.updateChain();
        SoundManager::instance()->tick();
        // The enemies' hits would end the run: the player is healed (outside the timing)
        // before half its health is gone.
        if (player.damage * 2 > maximum) {
            state.PauseTiming();
            damageTaken += player.damage;
            player.damage = 0;
            state.ResumeTiming();
        }
    }
    state.counters["live"] = liveSpawns(mechanic);
    // The enemies' hits on the player over the measured ticks: they shoot.
    state.counters["damage"] = damageTaken + player.damage;
    if (level.state != Level::RunState::Stage || level.stageKey != kMeasuredStage || level.finished)
        state.SkipWithError("the level left its third stage while measured");
}
BENCHMARK(BM_MissionTick)->Unit(benchmark::kMicrosecond);

}  // namespace
