// Four players each fire a six-ray shotgun shot in one tick into a world of a 20,000-triangle
// level collider and 32 enemies (body and head zones), every ray resolved at once with its
// effects: decals on the ground, hit sounds on the dummy audio driver, particle effects, and
// hits on the enemies (which have hit points enough never to die). Limit: 2 % of the 10 ms
// tick, 200 us.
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
#include "engine/math/Random.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/Mechanic.h"
#include "game/combat/weapons/WeaponDef.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

namespace {

constexpr int kEnemies = 32;
constexpr int kPlayers = 4;

// Every player holds the shotgun.
class ShotgunMechanic : public Mechanic {
public:
    // Ignores the player index, so all four share one definition.
    const WeaponDef* currentWeaponDef(int) const override { return shotgun; }
    // Not owned. It is null until the benchmark points it at its local WeaponDef, which must
    // happen before the stage starts.
    const WeaponDef* shotgun = nullptr;
};

// 32 standing nodes on a 8 x 4 grid 20 to 34 units ahead of the camera.
Loader::Scene3DN enemyNodes() {
    // The resized list already holds one unnamed node, so spawn i sits at index i + 1. Spawn 13 is
    // in row 1, column 5, which puts it at x = 24, y = 3.
    Loader::Scene3DN scene;
    scene.fps = 30.0f;
    scene.frames = 1.0f;
    scene.layerNames = {"world"};
    scene.nodes.resize(1);
    for (int i = 0; i < kEnemies; ++i) {
        Loader::Scene3DN::Node node;
        node.name = BenchGame::numbered("spawn", i);
        node.matrices.push_back(BenchGame::translation(20.0f + static_cast<float>(i / 8) * 4.0f, static_cast<float>(i % 8) * 2.0f - 7.0f));
        scene.nodes.push_back(node);
    }
    return scene;
}

// Keeps a pointer to the model, so the model must outlive every copy of the type, including the
// one in combatLists().
EnemyType gruntType(Tolm::Object& model) {
    EnemyType type;
    type.name = "grunt";
    type.model = &model;
    type.editorSupported = 1;
    type.hitNodeName = "head";
    type.hitPoints = 1e6f;
    type.layers = {"body"};
    type.partNodes = {{"body", {1}}, {"head", {2}}};
    type.clips = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 2}};
    return type;
}

// The effect name derives from the material's: "concrete" asks for "concrete_hit". A null decal
// leaves the decal list empty, as for flesh. Sound and decal are kept as plain pointers.
CollisionMaterial material(const std::string& name, Tolm::Sound_Buffer* sound, Tolm::Image* decal) {
    CollisionMaterial m;
    m.name = name;
    m.particleEffect = name + "_hit";
    m.sounds.push_back({sound, 1.0f, name});
    if (decal != nullptr) m.decals.push_back(decal);
    return m;
}

void BM_ShotgunVolley(benchmark::State& state) {
    // SDL reads this variable when audio starts, so it has to be set before startAudio.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TolmTest::enterScratchFolder("shotgun-volley");
    // The file must exist before getSound asks for it by name.
    TolmTest::writeFile("data/sounds/ricochet.wav", TolmTest::sineWav(900.0f, 0.5f, 0.2f));
    if (!TolmTest::startAudio()) state.SkipWithError("no audio device");
    Tolm::Sound_Buffer* ricochet = SoundManager::instance()->getSound({"ricochet.wav", kSoundEffect, 0, false});

    CombatTest::FixtureAssets assets;
    CombatTest::LoadedModel ground(CombatTest::groundModel(200.0f, 100));
    CombatTest::LoadedModel enemy(CombatTest::enemyModel());
    CombatTest::LoadedModel map(enemyNodes());
    LevelTest::RecordingAudio audio;
    BenchGame::IdleLevel level;
    auto owned = std::make_unique<ShotgunMechanic>();
    // The reference is taken before ownership moves into the level; afterwards owned is empty and
    // this is the way to reach the mechanic.
    ShotgunMechanic& mechanic = *owned;
    level.setCombat(std::move(owned));
    level.setAudio(&audio);
    level.map.models.push_back(&map.object);
    level.state = Level::RunState::Stage;
    for (int p = 0; p < kPlayers; ++p) GameState::instance()->players[p].active = 1;

    auto archive = CombatTest::makeArchive({});
    WeaponDef shotgun(assets, nullptr, "shotgun", *archive);
    shotgun.logic = 1;
    shotgun.shotgunFire = true;
    mechanic.shotgun = &shotgun;

    // These lists are shared by the whole process, so anything left from an earlier benchmark is
    // dropped before the fixtures go in.
    combatLists().clear();
    collisionWorld().clear();
    // Materials come first because setupHitZones below takes them. The ground node's name carries
    // the name of the first one.
    combatLists().collisionMaterials = {material("concrete", ricochet, assets.loadImage("hole.png")),
                                        material("flesh", ricochet, nullptr)};
    collisionWorld().addLevelGroup(&ground.object, ground.object.findNode("ground_Colid(concrete)"), 0, 0, false);
    combatLists().enemyTypes.push_back(gruntType(enemy.object));
    // Works on the element inside the list, since push_back stored its own object and the zones
    // have to belong to that one.
    combatLists().enemyTypes[0].setupHitZones(combatLists().collisionMaterials, 0, collisionWorld(),
                                              combatLists().modelEvents);
    for (int i = 0; i < kEnemies; ++i) {
        // Spawn point i takes the node of the same number from the map. The list gets a copy, so
        // initialisation has to be finished before push_back.
        SpawnPoint s;
        s.initFromNode({0, map.object.findNode(BenchGame::numbered("spawn", i).c_str())}, level.map,
                       level.map.maxFrameCount(), 0, {"grunt", "idle", BenchGame::numbered("s", i)}, false);
        mechanic.spawnPoints.push_back(s);
    }
    mechanic.startStage(0, 1.0f);
    // The camera 2 units up, looking along +x and a little down.
    Tolm::Matrix44 camera;
    // Cosine and sine of about 0.1 radian, a downward tilt of nearly 6 degrees. Column 0 becomes
    // (c, 0, -s), the viewing direction.
    const float c = 0.995f, s = 0.0998f;
    camera.m[0][0] = c, camera.m[2][0] = -s;
    camera.m[0][2] = s, camera.m[2][2] = c;
    camera.m[2][3] = 2.0f;
    level.camera = camera;
    mechanic.update(level, camera, 0.0f);
    // Fewer live enemies would mean a lighter workload, hence the count. Each one is also set to
    // exactly 1e6 hit points, the starting value the damage sum after the loop subtracts from.
    int live = 0;
    for (SpawnPoint& spawn : mechanic.spawnPoints) {
        live += spawn.live() ? 1 : 0;
        spawn.hitPoints = 1e6f;
    }
    if (live != kEnemies) state.SkipWithError("not every enemy came alive");
    mechanic.refreshColliders();
    mechanic.update(level, camera, 0.0f);

    // The players aim across the enemies' rows and at the ground before them.
    const Tolm::Vec2 aims[kPlayers] = {{-0.3f, 0.05f}, {-0.1f, 0.0f}, {0.1f, 0.1f}, {0.3f, 0.3f}};
    for (int p = 0; p < kPlayers; ++p) PlayerControls::instance()->pointers[p] = aims[p];
    // Seeding after the setup keeps random draws made while spawning from shifting the ones the
    // volleys use.
    Tolm::seedRandom(1);
    int64_t rounds = 0;
    double effects = 0.0, decals = 0.0;
    for (auto _ : state) {
        // Only these four shots are timed; counting and clearing happen while the timer is paused.
        for (int p = 0; p < kPlayers; ++p) mechanic.playerShot(camera, p, level, 1.0f, true);
        state.PauseTiming();
        rounds += kPlayers;
        effects += static_cast<double>(level.timedEffects.size());
        decals += static_cast<double>(mechanic.decals.list().size());
        // What a tick later clears: the effects and decals of the volley.
        level.timedEffects.clear();
        level.particles.clear();
        mechanic.decals.clear();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(rounds);
    double hits = 0.0;
    // Damage is what each enemy has lost since the loop began: one left with 999,940 points adds
    // 60. The 1e6 must match the value assigned before the loop.
    for (const SpawnPoint& spawn : mechanic.spawnPoints) hits += 1e6 - static_cast<double>(spawn.hitPoints);
    const double volleys = static_cast<double>(state.iterations());
    // Averages per volley of four shots. They show whether the rays still hit enemies and ground,
    // which the time alone would not tell.
    state.counters["enemyDamagePerVolley"] = hits / volleys;
    state.counters["effectsPerVolley"] = effects / volleys;
    state.counters["decalsPerVolley"] = decals / volleys;
    // The map and the shared lists point at models and sounds owned elsewhere, so they are emptied
    // while those still exist, ahead of the SoundManager call at the end.
    level.map.models.clear();
    combatLists().clear();
    collisionWorld().clear();
    // The pointers live in a shared instance and would otherwise keep this benchmark's aims.
    for (int p = 0; p < kPlayers; ++p) PlayerControls::instance()->pointers[p] = {};
    GameState::instance(true);
    SoundManager::instance(true);
}
BENCHMARK(BM_ShotgunVolley);

}  // namespace
