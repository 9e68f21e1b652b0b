/*
 * Builds the archives, models and assets the combat tests run on, without reading a file from
 * disk. A model starts as a Scene3DN filled node by node, is written to bytes in the 3DN format
 * and is loaded from memory as an object, so the tests go through the real loader. The assets
 * class hands out registered objects and notes each request.
 */
#include "CombatFixtures.h"

#include "engine/files/BlobWriter.h"
#include "engine/files/MemFile.h"
#include "loader/tdn/Writer3DN.h"

namespace CombatTest {

using Loader::Scene3DN;

std::unique_ptr<Blob> makeArchive(const std::map<std::string, std::string>& entries) {
    BlobWriter writer;
    for (const auto& [name, text] : entries) {
        // One entry refused by the writer gives up the whole archive and returns null.
        if (!writer.add(name, std::vector<uint8_t>(text.begin(), text.end()))) return nullptr;
    }
    return std::make_unique<Blob>("fixture.zip", writer.build(), nullptr);
}

namespace {

// The plain material every fixture mesh uses (index 1).
void ensureMaterial(Scene3DN& scene) {
    // Slot 0 of the materials, nodes, meshes and triangle buffers stays a default entry, so real
    // ones start at 1; vertex buffers have no such entry. In a new scene the first mesh node
    // therefore uses vertex buffer 0, triangle buffer 1 and mesh 1, and is node 1. Later calls
    // change nothing.
    if (scene.materials.size() < 2) {
        scene.materials.resize(2);
        scene.materials[1].name = "plain";
    }
    if (scene.nodes.empty()) scene.nodes.resize(1);
    if (scene.meshes.empty()) scene.meshes.resize(1);
    if (scene.triangleBuffers.empty()) scene.triangleBuffers.resize(1);
}

int addMeshNode(Scene3DN& scene, const char* name, int layer, const Tolm::Vec3& at,
                std::vector<Tolm::Vec3> positions, std::vector<Loader::Triangle> triangles) {
    ensureMaterial(scene);
    Scene3DN::VertexBuffer vertices;
    vertices.positions = std::move(positions);
    scene.vertexBuffers.push_back(std::move(vertices));
    Scene3DN::TriangleBuffer buffer;
    buffer.vertexBuffer = static_cast<int32_t>(scene.vertexBuffers.size()) - 1;
    // Triangle lists and materials go in pairs: the single list is drawn with material 1.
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
    // 3DN node matrices are row-vector: the translation is the fourth row.
    Tolm::Matrix44 placement;
    placement.m[3][0] = at.x, placement.m[3][1] = at.y, placement.m[3][2] = at.z;
    node.matrices.push_back(placement);
    scene.nodes.push_back(std::move(node));
    return static_cast<int>(scene.nodes.size()) - 1;
}

}  // namespace

int addBoxNode(Scene3DN& scene, const char* name, int layer, const Tolm::Vec3& centre, float h) {
    std::vector<Tolm::Vec3> corners;
    // The bits of a corner's number choose its signs: bit 0 for x, bit 1 for y, bit 2 for z.
    // Corner 5 is (h, -h, h). Corners lie around the origin, as the node's matrix carries the
    // centre.
    for (int i = 0; i < 8; ++i)
        corners.push_back({(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
    // Each face as two triangles wound counter-clockwise seen from outside.
    const std::vector<Loader::Triangle> faces = {
        {0, 2, 1}, {1, 2, 3},  // -z
        {4, 5, 6}, {5, 7, 6},  // +z
        {0, 1, 4}, {1, 5, 4},  // -y
        {2, 6, 3}, {3, 6, 7},  // +y
        {0, 4, 2}, {2, 4, 6},  // -x
        {1, 3, 5}, {3, 7, 5},  // +x
    };
    return addMeshNode(scene, name, layer, centre, corners, faces);
}

Scene3DN enemyModel() {
    Scene3DN scene;
    scene.fps = 30.0f;
    scene.frames = 100.0f;
    scene.layerNames = {"DIST(0)_NAME(body)", "DIST(0)_COLID(flesh)_ZONE(body)", "DIST(0)_COLID(flesh)_ZONE(head)"};
    // ALL spans z 0 to 3 and encloses the body (0.5 to 1.5) and the head (2.25 to 2.75). Layer
    // numbers index layerNames, so the order of that list matters.
    addBoxNode(scene, "ALL", 0, {0, 0, 1.5f}, 1.5f);
    addBoxNode(scene, "body", 1, {0, 0, 1.0f}, 0.5f);
    addBoxNode(scene, "head", 2, {0, 0, 2.5f}, 0.25f);
    return scene;
}

Scene3DN threeZoneEnemyModel() {
    Scene3DN scene = enemyModel();
    // The new name lands at index 3, the layer given to the box below it.
    scene.layerNames.push_back("DIST(0)_COLID(flesh)_ZONE(legs)");
    addBoxNode(scene, "legs", 3, {0, 0, 0.25f}, 0.25f);
    return scene;
}

Scene3DN groundModel(float size, int cells) {
    Scene3DN scene;
    scene.fps = 30.0f;
    scene.frames = 1.0f;
    scene.layerNames = {"world"};
    std::vector<Tolm::Vec3> positions;
    // The cell count must be above zero, as it divides the size.
    const float step = size / static_cast<float>(cells);
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
            positions.push_back({-size / 2 + step * static_cast<float>(x), -size / 2 + step * static_cast<float>(y), 0});
    std::vector<Loader::Triangle> triangles;
    const int row = cells + 1;
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            // Vertices are stored row by row, so the neighbour in y is one row further on. With 10
            // cells a row has 11 vertices, and the quad at x 0, y 1 starts at vertex 11.
            const int a = y * row + x;
            triangles.push_back({a, a + 1, a + row});
            triangles.push_back({a + 1, a + row + 1, a + row});
        }
    }
    addMeshNode(scene, "ground_Colid(concrete)", 0, {0, 0, 0}, positions, triangles);
    return scene;
}

// Loading waits for the constructor's body because object is declared before bytes_ and so is
// constructed before the bytes exist.
LoadedModel::LoadedModel(const Scene3DN& scene) : bytes_(Loader::Writer3DN::toBytes(scene)) {
    Tolm::MemFile file(bytes_.data(), static_cast<int32_t>(bytes_.size()), Tolm::kFileRead, "fixture.3dn");
    object.load(&file, Tolm::Object::kKeepQueryGeometry, nullptr);
}

Tolm::Object* FixtureAssets::loadObject(const std::string& path) {
    // The request is noted before the lookup, so paths that yield null are recorded too.
    objectRequests.push_back(path);
    const auto found = objects.find(path);
    return found == objects.end() ? nullptr : found->second;
}

Tolm::Image* FixtureAssets::loadImage(const std::string& path) {
    images.push_back(path);
    // The pointer is only an address to compare and must not be dereferenced. Images use the first
    // 32 slots and sounds the other 32; a 33rd request gets the address of the first again.
    return reinterpret_cast<Tolm::Image*>(&fakes_[images.size() % 32]);
}

Tolm::Sound_Buffer* FixtureAssets::getSound(const std::string& name) {
    sounds.push_back(name);
    return reinterpret_cast<Tolm::Sound_Buffer*>(&fakes_[32 + sounds.size() % 32]);
}

}  // namespace CombatTest
