// One tick of a level on the rail: the sample map loaded (with eight barrels added), 16 timed effects and 16 sounds
// following map nodes, four players (three on pads) with bonus pop-ups under way, no live
// particles, over the level tests' fake combat and sounds.
#include <benchmark/benchmark.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "LevelFakeServices.h"
#include "engine/files/Blob.h"
#include "engine/files/LineFiles.h"
#include "game/BenchGame.h"
#include "game/level/Level.h"
#include "game/level/map/MapFile.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"
#include "input/Input.h"

namespace {

// Every sound plays for ever; nothing is kept per handle.
class TickAudio : public LevelTest::RecordingAudio {
public:
    SoundHandle play(Tolm::Sound_Buffer*, int, float, bool, float) override { return 7; }
    SoundHandle play3D(Tolm::Sound_Buffer*, int, float, bool, float, float) override { return 7; }
    void place(SoundHandle, const Tolm::Vec3&, const Tolm::Vec3&) override {}
    bool isPlaying(SoundHandle) override { return true; }
};

void awardPopups(Level::Level& level) {
    for (int p = 0; p < Level::kPlayers; ++p)
        while (level.bonusEntries[p].size() < 4) level.awardBonus("HEAD", p, u" x2");
}

void fillLevel(Level::Level& level) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, std::string(TOLM_RUN_DIR) + "/data/levels/level23/level23_map.zq3map");
    // Eight barrels beside the sample's nodes: named nodes that effects and sounds can follow
    // while the map's models are not loaded.
    Level::MapFileWriter writer;
    for (const Level::MapNodeRecord& record : Level::readMapFile(lines).nodes) writer.add(record);
    for (int i = 0; i < 8; ++i) {
        Level::MapNodeRecord barrel;
        barrel.type = Level::kDestructibleType;
        barrel.name = "barrel" + std::to_string(i);
        barrel.matrix = Tolm::Matrix34(1, 0, 0, static_cast<float>(i), 0, 1, 0, 2, 0, 0, 1, 0);
        Level::EditorChoiceParam choice;
        choice.name = "type";
        choice.options = {"barrel_exp"};
        barrel.choices = {choice};
        writer.add(barrel);
    }
    lines = writer.lines();
    Blob archive("ai.zip", {}, nullptr);
    std::vector<Tolm::WString> enemies;
    level.map.loadMapLines(
        archive, level, lines, "level23_map.zq3map", [](const std::string&) { return std::vector<std::string>{}; },
        level.editorNodeTypes, enemies);

    GameState& game = *GameState::instance();
    for (PlayerInfo& p : game.players) p.active = 1;
    level.start();

    std::vector<Level::ZqMapNodeRef> nodes;
    for (int model = 0; model < level.map.modelCount(); ++model)
        for (int node = 0; node < level.map.nodeCount(model); ++node) nodes.push_back({model, node});
    if (nodes.empty()) return;

    // A system without emitters: its instances live, no particle is born.
    ParticleSystemDef smoke;
    smoke.name = "smoke";
    level.particles.addSystem(smoke);
    const Tolm::Matrix34 at;
    const float pair[2] = {1.0f, 2.0f}, colour[3] = {1.0f, 1.0f, 1.0f}, zone[3] = {};
    for (int i = 0; i < 16; ++i) {
        const int id = level.spawnParticleEffectEx("smoke", at, INT_MAX / 2, zone, pair, pair, pair, colour, "");
        level.timedEffects.back().node = nodes[static_cast<size_t>(i) % nodes.size()];
        (void)id;
    }
    for (int i = 0; i < 16; ++i) {
        Level::LoopingSound sound;
        sound.name = "loop" + std::to_string(i);
        sound.loop = 1;
        sound.handle = 7;
        sound.node = nodes[static_cast<size_t>(i + 3) % nodes.size()];
        level.loopingSounds.push_back(sound);
    }
    Level::BonusDef head;
    head.name = "HEAD";
    head.points = 100;
    Level::bonusDefs().push_back(head);
    awardPopups(level);
}

void BM_LevelTick(benchmark::State& state) {
    // Players 1 to 3 keep their controllers.
    BenchGame::setInputSlots(3);
    TickAudio audio;
    Level::Level level;
    level.setCombat(std::make_unique<LevelTest::FakeCombat>());
    level.setAudio(&audio);
    fillLevel(level);
    if (level.map.nodes.empty()) state.SkipWithError("the sample map did not load");
    if (level.timedEffects.size() != 16 || level.loopingSounds.size() != 16) state.SkipWithError("no nodes to follow");
    for (auto _ : state) {
        level.update();
        // Landed pop-ups are replaced, so that every player always has four under way.
        if (level.bonusEntries[0].size() < 2) awardPopups(level);
        benchmark::DoNotOptimize(level.levelClock);
    }
    if (level.state != Level::RunState::Rail || level.finished || level.timedEffects.size() != 16 || level.loopingSounds.size() != 16)
        state.SkipWithError("the level left the rail or lost its effects");
    Level::bonusDefs().clear();
    BenchGame::setInputSlots(0);
    GameState::instance(true);
    PlayerControls::instance(true);
}
BENCHMARK(BM_LevelTick);

}  // namespace
