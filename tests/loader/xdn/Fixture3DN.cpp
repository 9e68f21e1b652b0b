/*
 * Builds a small 3DN scene in memory and turns it into file bytes for tests. The tables are filled
 * first and the nodes last, because nodes refer to meshes, cameras, lights and bones by index.
 * Most tables keep a default entry at index 0 and start their real content at 1, while files and
 * vertex buffers are used from 0. The scene mixes ordinary content with edge cases such as an
 * empty mesh, a nameless texture and a child listed before its parent.
 */
#include "Fixture3DN.h"

#include "loader/tdn/Writer3DN.h"

namespace XdnTest {

namespace {

using Loader::Scene3DN;

// Places the node at x = its own index, so nodes start at different spots. It returns an index
// because a reference into m.nodes could dangle after the next push_back.
int addNode(Scene3DN& m, const char* name, int parent, int layer) {
    Scene3DN::Node node;
    node.name = name;
    node.parent = parent;
    node.layer = layer;
    node.matrices.push_back(place(static_cast<float>(m.nodes.size()), 0, 0));
    m.nodes.push_back(node);
    return static_cast<int>(m.nodes.size()) - 1;
}

// Colour and intensity are lists of values: one entry in most lights, several where the value
// changes, none for the light at index 5.
Scene3DN::Light light(int omni, int spot, int direct, int shadows, std::vector<Tolm::Vec3> color,
                      std::vector<float> intensity) {
    Scene3DN::Light l;
    l.isOmni = omni;
    l.isSpot = spot;
    l.isDirect = direct;
    l.shadows = shadows;
    l.color = std::move(color);
    l.intensity = std::move(intensity);
    l.range = {250.0f};
    l.innerAngle = {30.0f};
    l.outerAngle = {45.0f};
    return l;
}

}  // namespace

Scene3DN sampleModel3DN() {
    Scene3DN m;
    m.fps = 30.0f;
    m.frames = 4.0f;

    // Textures: one good file, one without a name.
    m.files.push_back({"crate.png", {0x89, 'P', 'N', 'G', 1, 2, 3}});
    m.files.push_back({"", {1, 2}});
    m.textureMaps.resize(3);
    m.textureMaps[1].file = 0;
    // Four offsets, one for each of the four frames, beside a single vScale.
    m.textureMaps[1].uOffset = {0.0f, 0.25f, 0.5f, 0.75f};
    m.textureMaps[1].vScale = {2.0f};
    m.textureMaps[2].file = 1;

    // Materials: diffuse with animated offsets and a self-illumination map that has no
    // texture; a plain one.
    m.materials.resize(3);
    m.materials[1].name = "wood";
    // Every slot starts at 0, and two are then pointed at texture maps 1 and 2; map 2 leads to the
    // nameless file.
    m.materials[1].textureMaps.assign(Scene3DN::Material::kSlotCount, 0);
    m.materials[1].textureMaps[Scene3DN::Material::kDiffuseSlot] = 1;
    m.materials[1].textureMaps[Scene3DN::Material::kSelfIllumSlot] = 2;
    m.materials[2].name = "plain";

    // A quad as a triangle soup with three texture channels, and an empty buffer.
    Scene3DN::VertexBuffer quad;
    // Two triangles with the shared edge written out twice: entries 1 and 3 are equal, as are 2
    // and 5, so six vertices hold four distinct ones.
    const Tolm::Vec3 corners[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    quad.positions.assign(corners, corners + 6);
    quad.normals.assign(6, Tolm::Vec3{0, 0, 1});
    quad.colors.assign(6, Tolm::Vec3{1.0f, 0.5f, 0.25f});
    quad.uvw.resize(3);
    for (int c = 0; c < 3; ++c)
        for (const Tolm::Vec3& p : corners) quad.uvw[static_cast<std::size_t>(c)].push_back({p.x, 0.25f + 0.5f * p.y, 0.0f});
    m.vertexBuffers.push_back(quad);
    m.vertexBuffers.push_back({});
    // A skinned strip on bones 1 and 2.
    Scene3DN::VertexBuffer strip;
    strip.positions = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    // The outer index is the influence, the inner one the vertex. Vertex 1 follows bones 1 and 2
    // by half each; vertices 0 and 2 follow one bone fully, with weight 0 in the second influence.
    strip.weights = {{1.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 0.0f}};
    strip.bones = {{1, 1, 2}, {0, 2, 0}};
    m.vertexBuffers.push_back(strip);

    m.triangleBuffers.resize(4);
    m.triangleBuffers[1].vertexBuffer = 0;
    // The second list is empty but still has its material, since lists and materials are matched
    // by position.
    m.triangleBuffers[1].lists = {{{0, 1, 2}, {3, 4, 5}}, {}};
    m.triangleBuffers[1].materials = {1, 2};
    m.triangleBuffers[2].vertexBuffer = 1;
    m.triangleBuffers[3].vertexBuffer = 2;
    m.triangleBuffers[3].lists = {{{0, 1, 2}}};
    m.triangleBuffers[3].materials = {2};

    m.meshes.resize(5);
    // Meshes 1 and 2 draw the same triangle buffer and differ only in visibility.
    m.meshes[1].triangleBuffer = 1;
    m.meshes[1].visibility = {1.0f};
    m.meshes[2].triangleBuffer = 1;
    m.meshes[2].visibility = {0.5f};
    m.meshes[3].triangleBuffer = 2;
    m.meshes[4].triangleBuffer = 3;
    m.meshes[4].skinned = 1;

    m.cameras.resize(3);
    m.cameras[2].fovDegrees = {60.0f, 70.0f};
    m.cameras[2].farClip = {1000.0f};

    m.lights.resize(7);
    m.lights[1] = light(0, 0, 1, 1, {{1.0f, 0.5f, 0.25f}}, {2.0f});
    m.lights[2] = light(1, 0, 0, 0, {{1, 1, 1}}, {2.0f});
    m.lights[3] = light(1, 0, 0, 0, {{0.5f, 0.5f, 0.5f}}, {1.0f});
    m.lights[4] = light(1, 0, 0, 1, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f});
    m.lights[5] = light(0, 1, 0, 0, {}, {});
    m.lights[6] = light(1, 0, 0, 1, {{0.2f, 0.4f, 0.6f}}, {1.0f});

    m.bones.resize(3);
    m.bones[2].inverseBind = place(0, -1, 0);

    m.nodes.resize(1);
    // A child listed before its parent.
    const int child = addNode(m, "child", 0, 0);
    const int parent = addNode(m, "parent", 0, 0);
    m.nodes[static_cast<std::size_t>(child)].parent = parent;
    // An animated plain node: its translation changes over the four frames.
    const int moving = addNode(m, "moving", parent, 1);
    // addNode supplied frame 0 at (3, 0, 0); these add (2, 1, 0), (2, 2, 0) and (2, 3, 0).
    for (int f = 1; f < 4; ++f) m.nodes[static_cast<std::size_t>(moving)].matrices.push_back(place(2, static_cast<float>(f), 0));
    m.nodes[static_cast<std::size_t>(addNode(m, "box", parent, 1))].mesh = 1;
    m.nodes[static_cast<std::size_t>(addNode(m, "fading", 0, 1))].mesh = 2;
    const int empty = addNode(m, "empty", 0, 0);
    m.nodes[static_cast<std::size_t>(empty)].mesh = 3;
    addNode(m, "under_empty", empty, 0);
    m.nodes[static_cast<std::size_t>(addNode(m, "Camera001", 0, 0))].camera = 1;
    m.nodes[static_cast<std::size_t>(addNode(m, "Camera002", 0, 0))].camera = 2;
    m.nodes[static_cast<std::size_t>(addNode(m, "!SUN_key", 0, 0))].light = 1;
    const int glow = addNode(m, "room!glo=0.5", 0, 0);
    m.nodes[static_cast<std::size_t>(glow)].light = 2;
    addNode(m, "under_glow", glow, 0);
    m.nodes[static_cast<std::size_t>(addNode(m, "!fog min=10 max=200", 0, 0))].light = 3;
    m.nodes[static_cast<std::size_t>(addNode(m, "lamp", 0, 0))].light = 4;
    m.nodes[static_cast<std::size_t>(addNode(m, "dark", 0, 0))].light = 5;
    m.nodes[static_cast<std::size_t>(addNode(m, "dim!glo=0", 0, 0))].light = 6;
    const int hips = addNode(m, "hips", 0, 0);
    m.nodes[static_cast<std::size_t>(hips)].bone = 1;
    // The link is kept on both sides: the node names its bone and the bone names its node, so both
    // must change together.
    m.bones[1].node = hips;
    const int spine = addNode(m, "spine", hips, 0);
    m.nodes[static_cast<std::size_t>(spine)].bone = 2;
    m.bones[2].node = spine;
    m.nodes[static_cast<std::size_t>(addNode(m, "skin", 0, 0))].mesh = 4;

    m.layerNames = {"body", "props"};
    return m;
}

// Relies on a new Matrix44 being the identity; the translation goes in the last row, as row
// vectors need.
Tolm::Matrix44 place(float x, float y, float z) {
    Tolm::Matrix44 m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

std::vector<std::uint8_t> sampleFile3DN() { return Loader::Writer3DN::toBytes(sampleModel3DN()); }

}  // namespace XdnTest
