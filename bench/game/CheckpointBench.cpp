// A checkpoint save and its restore on a level in a stage: the sample map loaded, 200 live
// particles, 16 timed effects, 16 looping sounds and four players with bonus entries, over the
// level tests' fake combat and sounds.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/BenchGame.h"
#include "LevelFakeServices.h"
#include "engine/files/Blob.h"
#include "engine/files/LineFiles.h"
#include "game/level/Level.h"
#include "game/state/GameState.h"

namespace {

// Every sound plays, half a second in; nothing is kept per handle.
class BenchAudio : public LevelTest::RecordingAudio {
public:
    // Every sound gets the same handle, so nothing in the level can tell two of them apart by it.
    SoundHandle play(Tolm::Sound_Buffer*, int, float, bool, float) override { return 7; }
    SoundHandle play3D(Tolm::Sound_Buffer*, int, float, bool, float, float) override { return 7; }
    void seek(SoundHandle, float) override {}
    bool isPlaying(SoundHandle) override { return true; }
    // A fixed position makes each save see the same playback state, whatever the real time
    // elapsed.
    float playPosition(SoundHandle) override { return 0.5f; }
};

// Loads the map first, then adds by hand the running state that a checkpoint has to carry. The
// audio passed in must be the one the level uses, as the looping sounds take their handles from
// it.
void fillLevel(BenchGame::IdleLevel& level, BenchAudio& audio) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, std::string(TOLM_RUN_DIR) + "/data/levels/level23/level23_map.zq3map");
    Blob archive("ai.zip", {}, nullptr);
    std::vector<Tolm::WString> enemies;
    level.map.loadMapLines(
        archive, level, lines, "level23_map.zq3map", [](const std::string&) { return std::vector<std::string>{}; },
        level.editorNodeTypes, enemies);
    // States and timers get the same length, four entries each.
    level.map.ambientStates.resize(4);
    level.map.ambientTimers.resize(4);

    ParticleSystemDef smoke;
    smoke.name = "smoke";
    smoke.emitters.resize(2);
    // The system has to be registered before the loop below, where each instance binds to it by
    // name.
    level.particles.addSystem(smoke);
    for (int i = 0; i < 16; ++i) {
        ParticleEmitterInstance instance;
        instance.bindSystem("smoke", level.particles);
        instance.id = i;
        level.particles.addInstance(instance);
        Level::TimedEffect effect;
        effect.id = i;
        // Staggered from 1000 to 1015 ms, so no two effects hold the same time.
        effect.remainingMs = 1000 + i;
        level.timedEffects.push_back(effect);
    }
    // The indices stay within the 16 instance ids and the two emitters. As 200 is 12 * 16 + 8, ids
    // 0 to 7 come up 13 times and the others 12 times.
    for (int i = 0; i < 200; ++i) level.particles.spawnParticle(Tolm::Matrix34(), i % 16, 0, i % 2, {});

    for (int i = 0; i < 16; ++i) {
        Level::LoopingSound sound;
        sound.name = "loop" + std::to_string(i);
        sound.loop = 1;
        sound.handle = audio.play(nullptr, 1, 1.0f, true, 1.0f);
        level.loopingSounds.push_back(sound);
    }
    GameState& game = *GameState::instance();
    for (int p = 0; p < Level::kPlayers; ++p) {
        game.players[p].active = 1;
        // Differs per player, 0, 5, 10 and so on, so their records are not identical.
        game.players[p].damage = 5 * p;
        for (int b = 0; b < 4; ++b)
            level.bonusEntries[p].push_back({0, Level::BonusPopupState::Waiting, 800, u"BONUS", 50, 0.0f, 0.0125f});
    }
    level.state = Level::RunState::Stage;
    level.stageKey = 2;
    level.levelClock = 42.0f;
}

void BM_CheckpointRoundTrip(benchmark::State& state) {
    // Declared before the level, which is given only a pointer to it, so it is destroyed after the
    // level.
    BenchAudio audio;
    BenchGame::IdleLevel level;
    level.setCombat(std::make_unique<LevelTest::FakeCombat>());
    level.setAudio(&audio);
    fillLevel(level, audio);
    // Without these two checks, a level that was only partly filled would still run and give a
    // time that looks too good.
    if (level.particles.particleCount() != 200) state.SkipWithError("the particles did not all spawn");
    if (level.map.nodes.empty()) state.SkipWithError("the sample map did not load");
    level.continueFromCheckpoint = true;
    for (auto _ : state) {
        // The save comes first, so there is something to restore; each later iteration saves the
        // level that the one before it restored.
        level.saveCheckpoint();
        level.restoreCheckpoint();
        benchmark::DoNotOptimize(level.levelClock);
    }
    // The players filled in above live in the shared GameState, which other benchmarks in the
    // process also use.
    GameState::instance(true);
}
BENCHMARK(BM_CheckpointRoundTrip);

}  // namespace
