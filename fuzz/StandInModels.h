#pragma once
// The smallest models the game's combat and map code take, for the fuzz targets whose files
// name models that the input cannot give: written as 3DN and loaded as objects on the null
// renderer, once per process. Both grow the combat tests' enemy and ground models.
//   enemy: 30 fps, 100 frames; layers "DIST(0)_NAME(body)", "DIST(0)_COLID(flesh)_ZONE(body)",
//          "DIST(0)_COLID(flesh)_ZONE(head)", "near", "far"; box nodes ALL, body and head on the
//          first three, "muzzle" and "ExpEmiter" on "near" and "far". Every model request of
//          an enemy type, weapon or LOD asset gets it.
//   level: 100 fps, 20 frames; layers "world" and "STAGE(ALL)": a ground of 200 by 200 at z 0
//          ("ground_Colid(concrete)") on the first; on the stage layer the enemy node
//          "ENEMY(fuzz)_AI(fuzz)_NAME_s1" walking from (10, 0, 0) one unit a frame along +x
//          up to frame 10, and the construct node "CONSTRUCT(fuzz)_AI(std)_NAME_c1" standing at
//          (15, 3, 0). Every level start activates both.
#include <vector>

#include "engine/math/Matrix44.h"
#include "game/combat/CombatFixtures.h"
#include "loader/tdn/Scene3DN.h"
#include "scene/object/Object.h"

namespace FuzzModels {

namespace Detail {

using Loader::Scene3DN;

// 3DN node matrices are row-vector: the translation is the fourth row.
inline Tolm::Matrix44 at(float x, float y, float z) {
    Tolm::Matrix44 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

// A node without a mesh, placed per frame.
inline void addPath(Scene3DN& scene, const char* name, int layer, std::vector<Tolm::Matrix44> frames) {
    Scene3DN::Node node;
    node.name = name;
    node.layer = layer;
    node.matrices = std::move(frames);
    scene.nodes.push_back(std::move(node));
}

inline Scene3DN enemyScene() {
    Scene3DN scene = CombatTest::enemyModel();
    scene.layerNames.push_back("near");
    scene.layerNames.push_back("far");
    CombatTest::addBoxNode(scene, "muzzle", 3, {0, 2, 0}, 0.05f);
    CombatTest::addBoxNode(scene, "ExpEmiter", 4, {0, 1, 0}, 0.05f);
    return scene;
}

inline Scene3DN levelScene() {
    Scene3DN scene = CombatTest::groundModel(200.0f, 1);
    scene.fps = 100.0f;
    // The track loops: frame 20 is frame 0 again.
    scene.frames = 20.0f;
    scene.layerNames.push_back("STAGE(ALL)");
    std::vector<Tolm::Matrix44> walk;
    for (int f = 0; f <= 20; ++f) walk.push_back(at(10.0f + static_cast<float>(f < 10 ? f : 10), 0, 0));
    addPath(scene, "ENEMY(fuzz)_AI(fuzz)_NAME_s1", 1, walk);
    addPath(scene, "CONSTRUCT(fuzz)_AI(std)_NAME_c1", 1, {at(15, 3, 0)});
    return scene;
}

// An object loaded from a scene; a stand-in that does not load is the harness's fault.
inline Tolm::Object& loaded(const Scene3DN& scene) {
    auto* model = new CombatTest::LoadedModel(scene);
    if (!model->object.isReady()) __builtin_trap();
    return model->object;
}

}  // namespace Detail

// Both need the null renderer made first.
inline Tolm::Object& enemy() {
    static Tolm::Object& model = Detail::loaded(Detail::enemyScene());
    return model;
}

inline Tolm::Object& level() {
    static Tolm::Object& model = Detail::loaded(Detail::levelScene());
    return model;
}

}  // namespace FuzzModels
