/*
 * Builds a live level with a combat manager, an enemy model and a small animated map, and gives
 * tests helpers to place and drive enemies in it. SetUp clears the global lists, the collision
 * world and the spawn counter so that nothing in them carries over between tests. addType stores
 * an enemy type, addSpawn puts a spawn point on a map node, and tick runs the manager with the
 * camera that look set last.
 */
#include "SpawnFixture.h"

#include <algorithm>
#include <cstdio>

#include "ShellFiles.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace SpawnTest {

namespace {

Tolm::Matrix44 at(float x, float y, float z) {
    Tolm::Matrix44 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

constexpr int kFrames = 21;

ShellFolder* folder = nullptr;

}  // namespace

Loader::Scene3DN pathModel() {
    Loader::Scene3DN scene;
    scene.fps = 100.0f;
    // The track loops: frame 20 is frame 0 again, so the map's frames are 0 to 19.
    scene.frames = static_cast<float>(kFrames - 1);
    scene.layerNames = {"world"};
    scene.nodes.resize(1);
    const auto add = [&](const char* name, auto x) {
        Loader::Scene3DN::Node node;
        node.name = name;
        for (int f = 0; f < kFrames; ++f) node.matrices.push_back(at(x(f), 0.0f, 0.0f));
        scene.nodes.push_back(node);
    };
    // Moves one unit a frame for ten frames, then stands: x is 14 at frame 4 and 20 from frame 10
    // on.
    add("walk", [](int f) { return 10.0f + static_cast<float>(std::min(f, 10)); });
    add("run", [](int f) { return 10.0f + static_cast<float>(f); });
    add("still", [](int) { return 10.0f; });
    add("hold", [](int) { return 10.0f; });
    return scene;
}

void SpawnFixture::SetUp() {
    LevelFixture::SetUp();
    folder = new ShellFolder();
    combatLists().clear();
    collisionWorld().clear();
    spawnCounter() = 0;
    auto owned = std::make_unique<Mechanic>();
    mechanic = owned.get();
    level().setCombat(std::move(owned));
    activatePlayers({0});
    enemy = std::make_unique<CombatTest::LoadedModel>(CombatTest::enemyModel());
    map = std::make_unique<CombatTest::LoadedModel>(pathModel());
    level().map.models.push_back(&map->object);
    look({0, 0, 0}, {1, 0, 0});
}

void SpawnFixture::TearDown() {
    // The level holds a plain pointer to the map's model, so the list is emptied before the rest
    // is torn down.
    level().map.models.clear();
    LevelFixture::TearDown();
    combatLists().clear();
    collisionWorld().clear();
    delete folder;
    folder = nullptr;
}

EnemyType& SpawnFixture::addType(const std::string& name) {
    EnemyType type;
    type.name = name;
    type.model = &enemy->object;
    type.editorSupported = 1;
    type.hitNodeName = "head";
    type.hitPoints = 10.0f;
    type.accuracy = 1.0f;
    type.accuracyLostPerMetre = 0.0f;
    type.layers = {"body", "head"};
    type.partNodes = {{"body", {1}}, {"head", {2}}};
    type.clips = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 60}, {0, 30}};
    // The numbers are positions in clips: DEATH is 4, the {0, 60} entry, and deathClips must use
    // the same number.
    type.clipIndex = {{"_START", 0}, {"_INSTANT", 1}, {"", 2}, {"__NULL__", 3}, {"DEATH", 4}, {"IDLE", 5}};
    type.deathClips = {{"DEATH", 4}};
    combatLists().enemyTypes.push_back(type);
    return combatLists().enemyTypes.back();
}

int SpawnFixture::addSpawn(const std::string& node, const std::vector<std::string>& parts, int stage) {
    SpawnPoint s;
    s.initFromNode(nodeRef(node), level().map, level().map.maxFrameCount(), stage, parts, false);
    mechanic->spawnPoints.push_back(s);
    return static_cast<int>(mechanic->spawnPoints.size()) - 1;
}

// Builds the camera's axes from forward, which must not be vertical, or its cross product with up
// is zero. For (1, 0, -1), f is (0.707, 0, -0.707), side is (0, 1, 0) and up becomes (0.707, 0,
// 0.707).
void SpawnFixture::look(const Tolm::Vec3& eye, const Tolm::Vec3& forward) {
    Tolm::Vec3 f = forward;
    f.normalize();
    Tolm::Vec3 up{0, 0, 1};
    Tolm::Vec3 side = Tolm::cross(up, f);
    side.normalize();
    up = Tolm::cross(f, side);
    camera = Tolm::Matrix44();
    const Tolm::Vec3 columns[3] = {f, side, up};
    for (int c = 0; c < 3; ++c) {
        camera.m[0][c] = columns[c].x;
        camera.m[1][c] = columns[c].y;
        camera.m[2][c] = columns[c].z;
    }
    // The eye goes in the last column, unlike the map matrices from at(), which keep their
    // translation in the last row.
    camera.m[0][3] = eye.x, camera.m[1][3] = eye.y, camera.m[2][3] = eye.z;
    level().camera = camera;
}

void SpawnFixture::tick(int count) {
    for (int i = 0; i < count; ++i) mechanic->update(level(), camera, 0.0f);
}

int SpawnFixture::heroDamage() const { return GameState::instance()->players[0].damage; }

Level::ZqMapNodeRef SpawnFixture::nodeRef(const std::string& name) {
    return {0, map->object.findNode(name.c_str())};
}

void SpawnFixture::writeTuning(const std::string& lines) {
    folder->folder.write("data/game.twk", "header\n" + lines);
    Tolm::loadTweaks();
}

}  // namespace SpawnTest
