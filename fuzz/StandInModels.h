#pragma once
// The smallest models the game's combat and map code take, for the fuzz targets whose files
// name models that the input cannot give: written as 3DN and loaded as objects on the null
// renderer, once per process.
//   enemy: 30 fps, 100 frames; layers "DIST(0)_NAME(body)", "DIST(0)_COLID(flesh)_ZONE(body)",
//          "DIST(0)_COLID(flesh)_ZONE(head)", "near", "far"; box nodes ALL, body and head on the
//          first three, "muzzle" and "ExpEmiter" on "near" and "far". Every model request of
//          an enemy type, weapon or LOD asset gets it.
//   level: 100 fps, 20 frames; layers "world" and "STAGE(ALL)": a ground of 200 by 200 at z 0
//          ("ground_Colid(concrete)") on the first; on the stage layer the enemy node
//          "ENEMY(fuzz)_AI(fuzz)_NAME_s1" walking from (10, 0, 0) one unit a frame along +x
//          up to frame 10, and the construct node "CONSTRUCT(fuzz)_AI(std)_NAME_c1" standing at
//          (15, 3, 0). Every level start activates both.
#include <cstdint>
#include <vector>

#include "engine/files/MemFile.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"
#include "loader/tdn/Scene3DN.h"
#include "loader/tdn/Writer3DN.h"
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

inline int addMesh(Scene3DN& scene, const char* name, int layer, std::vector<Tolm::Vec3> positions,
                   std::vector<Loader::Triangle> triangles) {
    if (scene.materials.empty()) {
        // Index 0 stands for "none" in the material, mesh and node lists alike.
        scene.materials.resize(2);
        scene.materials[1].name = "plain";
        scene.nodes.resize(1);
        scene.meshes.resize(1);
        scene.triangleBuffers.resize(1);
    }
    Scene3DN::VertexBuffer vertices;
    vertices.positions = std::move(positions);
    scene.vertexBuffers.push_back(std::move(vertices));
    Scene3DN::TriangleBuffer buffer;
    buffer.vertexBuffer = static_cast<int32_t>(scene.vertexBuffers.size()) - 1;
    buffer.lists = {std::move(triangles)};
    buffer.materials = {1};
    scene.triangleBuffers.push_back(std::move(buffer));
    Scene3DN::Mesh mesh;
    mesh.triangleBuffer = static_cast<int32_t>(scene.triangleBuffers.size()) - 1;
    scene.meshes.push_back(mesh);
    Scene3DN::Node node;
    node.name = name;
    node.layer = layer;
    node.mesh = static_cast<int32_t>(scene.meshes.size()) - 1;
    node.matrices.push_back(at(0, 0, 0));
    scene.nodes.push_back(std::move(node));
    return static_cast<int>(scene.nodes.size()) - 1;
}

inline void addBox(Scene3DN& scene, const char* name, int layer, const Tolm::Vec3& c, float h) {
    std::vector<Tolm::Vec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({c.x + ((i & 1) ? h : -h), c.y + ((i & 2) ? h : -h), c.z + ((i & 4) ? h : -h)});
    addMesh(scene, name, layer, corners,
            {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
             {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}});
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
    Scene3DN scene;
    scene.fps = 30.0f;
    scene.frames = 100.0f;
    scene.layerNames = {"DIST(0)_NAME(body)", "DIST(0)_COLID(flesh)_ZONE(body)", "DIST(0)_COLID(flesh)_ZONE(head)",
                        "near", "far"};
    addBox(scene, "ALL", 0, {0, 0, 1.5f}, 1.5f);
    addBox(scene, "body", 1, {0, 0, 1.0f}, 0.5f);
    addBox(scene, "head", 2, {0, 0, 2.5f}, 0.25f);
    addBox(scene, "muzzle", 3, {0, 2, 0}, 0.05f);
    addBox(scene, "ExpEmiter", 4, {0, 1, 0}, 0.05f);
    return scene;
}

inline Scene3DN levelScene() {
    Scene3DN scene;
    scene.fps = 100.0f;
    // The track loops: frame 20 is frame 0 again.
    scene.frames = 20.0f;
    scene.layerNames = {"world", "STAGE(ALL)"};
    std::vector<Tolm::Vec3> ground;
    for (int i = 0; i < 4; ++i) ground.push_back({(i & 1) ? 100.0f : -100.0f, (i & 2) ? 100.0f : -100.0f, 0.0f});
    addMesh(scene, "ground_Colid(concrete)", 0, ground, {{0, 1, 2}, {1, 3, 2}});
    std::vector<Tolm::Matrix44> walk;
    for (int f = 0; f <= 20; ++f) walk.push_back(at(10.0f + static_cast<float>(f < 10 ? f : 10), 0, 0));
    addPath(scene, "ENEMY(fuzz)_AI(fuzz)_NAME_s1", 1, walk);
    addPath(scene, "CONSTRUCT(fuzz)_AI(std)_NAME_c1", 1, {at(15, 3, 0)});
    return scene;
}

// An object loaded from a scene, ready at once; the bytes stay with it.
struct Loaded {
    explicit Loaded(const Scene3DN& scene) : bytes(Loader::Writer3DN::toBytes(scene)) {
        Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "stand-in.3dn");
        if (!object.load(&file, Tolm::Object::kKeepQueryGeometry, nullptr) || !object.isReady()) __builtin_trap();
    }
    std::vector<uint8_t> bytes;
    Tolm::Object object;
};

}  // namespace Detail

// Both need the null renderer made first.
inline Tolm::Object& enemy() {
    static auto* model = new Detail::Loaded(Detail::enemyScene());
    return model->object;
}

inline Tolm::Object& level() {
    static auto* model = new Detail::Loaded(Detail::levelScene());
    return model->object;
}

}  // namespace FuzzModels
