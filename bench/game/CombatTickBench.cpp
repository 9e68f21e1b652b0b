// One combat tick of a busy stage: 64 live spawn points of a grunt-like type (body and head
// hit zones, a looping two-second clip with a step sound and a layer switch as model events,
// sounds on the dummy audio driver), half of them walking their animated map nodes, all
// colliders moved to their pose as after a drawn frame, and a camera that travels along the
// rail.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/BenchGame.h"
#include "AudioTestFiles.h"
#include "CombatFixtures.h"
#include "LevelFakeServices.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/Mechanic.h"
#include "game/level/Level.h"
#include "game/state/GameState.h"

namespace {

constexpr int kSpawns = 64;
constexpr int kMapFrames = 1000;

// 64 nodes on a grid ahead of the camera; the first half walk 0.05 units per frame along +x.
Loader::Scene3DN spawnNodes() {
    Loader::Scene3DN scene;
    scene.fps = 30.0f;
    // The tracks loop (frame kMapFrames - 1 is frame 0 again), so the map's frames stop before.
    scene.frames = kMapFrames - 1;
    scene.layerNames = {"world"};
    scene.nodes.resize(1);
    for (int i = 0; i < kSpawns; ++i) {
        Loader::Scene3DN::Node node;
        node.name = BenchGame::numbered("spawn", i);
        const float x = 30.0f + static_cast<float>(i % 8) * 3.0f;
        const float y = static_cast<float>(i / 8) * 3.0f - 12.0f;
        const int frames = i < kSpawns / 2 ? kMapFrames : 1;
        for (int f = 0; f < frames; ++f) node.matrices.push_back(BenchGame::translation(x + 0.05f * static_cast<float>(f), y));
        scene.nodes.push_back(node);
    }
    return scene;
}

EnemyType gruntType(Tolm::Object& model, Tolm::Sound_Buffer* step) {
    EnemyType type;
    type.name = "grunt";
    type.model = &model;
    type.editorSupported = 1;
    type.hitNodeName = "head";
    type.hitPoints = 100.0f;
    type.accuracy = 2000.0f;
    type.accuracyLostPerMetre = 10.0f;
    type.moveFpm = 3.0f;
    type.layers = {"body"};
    type.partNodes = {{"body", {1}}, {"head", {2}}};
    // Seconds until the hit zones are set up, frames after.
    type.clips = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 2}};
    std::vector<EventFrame> events(2);
    events[0].time = 0.5f;
    events[0].variants.resize(1);
    events[0].variants[0].sound = step;
    events[0].variants[0].weight = 1.0f;
    events[1].time = 1.5f;
    events[1].variants.resize(1);
    events[1].variants[0].layersOn = {u"head"};
    events[1].variants[0].weight = 1.0f;
    type.modelEventIndex = combatLists().modelEvents.add("grunt.ss", type.clips, events);
    return type;
}

void BM_CombatTick(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TolmTest::enterScratchFolder("combat-tick");
    TolmTest::writeFile("data/sounds/step.wav", TolmTest::sineWav(300.0f, 0.5f, 0.2f));
    if (!TolmTest::startAudio()) state.SkipWithError("no audio device");
    Tolm::Sound_Buffer* step = SoundManager::instance()->getSound({"step.wav", kSoundEffect, 0, false});

    CombatTest::LoadedModel enemy(CombatTest::enemyModel());
    CombatTest::LoadedModel map(spawnNodes());
    LevelTest::RecordingAudio audio;
    BenchGame::IdleLevel level;
    auto owned = std::make_unique<Mechanic>();
    Mechanic& mechanic = *owned;
    level.setCombat(std::move(owned));
    level.setAudio(&audio);
    level.map.models.push_back(&map.object);
    level.state = Level::RunState::Stage;
    GameState::instance()->players[0].active = 1;

    combatLists().clear();
    collisionWorld().clear();
    combatLists().enemyTypes.push_back(gruntType(enemy.object, step));
    combatLists().enemyTypes[0].setupHitZones(combatLists().collisionMaterials, 0, collisionWorld(),
                                              combatLists().modelEvents);
    for (int i = 0; i < kSpawns; ++i) {
        SpawnPoint s;
        s.initFromNode({0, map.object.findNode(BenchGame::numbered("spawn", i).c_str())}, level.map,
                       level.map.maxFrameCount(), 0, {"grunt", "idle", BenchGame::numbered("s", i), "L,C,R"}, false);
        mechanic.spawnPoints.push_back(s);
    }
    mechanic.startStage(0, 1.0f);
    Tolm::Matrix44 camera;
    mechanic.update(level, camera, 0.0f);
    int live = 0;
    for (int i = 0; i < kSpawns; ++i) {
        SpawnPoint& s = mechanic.spawnPoints[static_cast<size_t>(i)];
        live += s.live() ? 1 : 0;
        s.anim.switchClip(4, 0);
        s.moveMode = i < kSpawns / 2 ? 1 : 0;
    }
    if (live != kSpawns) state.SkipWithError("not every spawn point came alive");

    float x = 0.0f;
    int ticks = 0;
    for (auto _ : state) {
        // The walkers start their paths again every 4 s, before they reach the end.
        if (++ticks % 400 == 0) {
            for (int i = 0; i < kSpawns / 2; ++i) mechanic.spawnPoints[static_cast<size_t>(i)].pathPos = 0.0f;
        }
        x += 0.02f;
        camera.m[0][3] = x;
        level.camera = camera;
        mechanic.refreshColliders();
        mechanic.update(level, camera, x);
    }
    benchmark::DoNotOptimize(mechanic.walkPhase);
    // What the ticks did: the first enemy's walk, and its head shown by a model event.
    state.counters["walked"] = mechanic.spawnPoints[0].walked;
    state.counters["layers"] = static_cast<double>(mechanic.spawnPoints[0].anim.layers().size());
    level.map.models.clear();
    combatLists().clear();
    collisionWorld().clear();
    GameState::instance(true);
    SoundManager::instance(true);
}
BENCHMARK(BM_CombatTick);

}  // namespace
