/*
 * Supplies the map tests with input and a place to record what the map asks for. A recipe is
 * turned into a scene, written to 3DN bytes in memory and loaded back, so the tests draw a model
 * that went through the real writer and loader. The recorder's calls append plain structs that a
 * test compares afterwards, and the record builders fill parameter lists whose meaning lies in
 * their order.
 */
#include "MapFixtures.h"

#include "engine/files/MemFile.h"
#include "loader/tdn/Scene3DN.h"
#include "loader/tdn/Writer3DN.h"

namespace MapTest {

namespace {

// Puts the position in the fourth row, the layout the scene's node matrices use here; cameraAt in
// the frame tests fills the fourth column instead.
Tolm::Matrix44 place(const Tolm::Vec3& p) {
    Tolm::Matrix44 m;
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}

}  // namespace

// Entry 0 of materials, triangle buffers, meshes and nodes stays a default one and the real
// content starts at 1, while vertex buffers are used from 0. A change to one of these indices has
// to be carried through the whole chain from node to mesh, triangle buffer and vertex buffer.
TestModel::TestModel(const ModelRecipe& recipe) {
    Loader::Scene3DN m;
    m.fps = recipe.fps;
    m.frames = recipe.frames;
    m.layerNames = recipe.layers;
    m.materials.resize(2);
    m.materials[1].name = "plain";
    Loader::Scene3DN::VertexBuffer quad;
    quad.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    m.vertexBuffers.push_back(quad);
    m.triangleBuffers.resize(2);
    m.triangleBuffers[1].vertexBuffer = 0;
    // Two triangles share the edge from corner 1 to corner 2 and wind the same way, so the quad
    // faces one side.
    m.triangleBuffers[1].lists = {{{0, 1, 2}, {1, 3, 2}}};
    m.triangleBuffers[1].materials = {1};
    m.meshes.resize(2);
    m.meshes[1].triangleBuffer = 1;
    m.meshes[1].visibility = {1.0f};
    m.nodes.resize(1);
    for (const NodeRecipe& part : recipe.nodes) {
        Loader::Scene3DN::Node node;
        node.name = part.name;
        node.layer = part.layer;
        node.matrices.push_back(place(part.position));
        // Nodes that ask for a mesh all show the one quad; the others keep the node's default mesh
        // value.
        if (part.mesh) node.mesh = 1;
        m.nodes.push_back(node);
    }
    // The bytes are declared before the file that reads them, so they outlive it.
    std::vector<std::uint8_t> bytes = Loader::Writer3DN::toBytes(m);
    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "model.3dn");
    object.load(&file, Tolm::Object::kKeepQueryGeometry, nullptr);
}

void TestLevel::provide(const std::string& path, Tolm::Object* object) {
    // The lambda captures the parameter by reference, so it can only be run while this call lasts.
    objects.get(path, [&] { return object; });
}

void TestLevel::provide(const std::string& path, Tolm::Image* image) {
    images.get(path, [&] { return image; });
}

void RecordingOutput::drawModel(Tolm::Object& model, const Tolm::Matrix34& world, float frame, const char* mask,
                                float scale, const float[4]) {
    // A std::string cannot be made from a null pointer, so "*" stands in for it. The colour is not
    // recorded.
    draws.push_back({&model, world, frame, mask != nullptr ? mask : "*", scale});
}

void RecordingOutput::addOmniLight(const Tolm::Vec3& position, const float colour[4], bool shadows, float range) {
    lights.push_back({'o', position, {}, {colour[0], colour[1], colour[2], colour[3]}, shadows, range, 0});
}

void RecordingOutput::addSpotLight(const Tolm::Vec3& position, const Tolm::Vec3& direction, const float colour[4],
                                   bool shadows, float range, float, float) {
    // The two cone angles are dropped, so a test cannot check them here.
    lights.push_back({'s', position, direction, {colour[0], colour[1], colour[2], colour[3]}, shadows, range, 0});
}

void RecordingOutput::addDirectLight(const Tolm::Vec3& direction, const float colour[4], float distance, int splits,
                                     float) {
    // The distance is kept in the range field, and shadows is recorded as false whatever the map
    // wants.
    lights.push_back({'d', {}, direction, {colour[0], colour[1], colour[2], colour[3]}, false, distance, splits});
}

void RecordingOutput::drawImage(Tolm::Image& image, float x, float y, float width, float height,
                                const float colour[4], int flags) {
    images.push_back({&image, x, y, width, height, {colour[0], colour[1], colour[2], colour[3]}, flags});
}

Tolm::Sound_Buffer* RecordingOutput::requestAmbientSound(const std::string& name) {
    soundRequests.push_back(name);
    // The address serves only as an identity and must not be read through. Every name gets the
    // same one, so soundRequests is what tells sounds apart.
    return reinterpret_cast<Tolm::Sound_Buffer*>(&soundToken);
}

// Leaves soundRequests as it is, so requested names add up over a whole test.
void RecordingOutput::clear() {
    draws.clear();
    lights.clear();
    effects.clear();
    images.clear();
    plays.clear();
}

Tolm::Matrix34 at(float x, float y, float z) {
    Tolm::Matrix34 m;
    m.setTranslation({x, y, z});
    return m;
}

// The order carries the meaning: three colour floats, then two cones for a spot, then range and
// intensity. With intensity 2 the colour 0.5, 0.25, 1 reaches the output doubled, its first part
// as 1.0.
Level::MapNodeRecord lightRecord(int type, const std::string& name, const Tolm::Matrix34& matrix, bool shadows) {
    Level::MapNodeRecord r;
    r.type = type;
    r.name = name;
    r.matrix = matrix;
    for (float c : {0.5f, 0.25f, 1.0f}) {
        Level::EditorFloatParam p;
        p.value = c;
        r.floats.push_back(p);
    }
    if (type == Level::kSpotLightType) {
        for (float cone : {0.3f, 0.6f}) {
            Level::EditorFloatParam p;
            p.value = cone;
            r.floats.push_back(p);
        }
    }
    Level::EditorIntParam range, intensity;
    range.value = 40.0f;
    intensity.value = 2.0f;
    r.ints = {range, intensity};
    Level::EditorChoiceParam choice;
    choice.name = "shadows";
    choice.options = {"ON", "OFF"};
    // Selected is an index into the options, so 0 is ON and 1 is OFF.
    choice.selected = shadows ? 0 : 1;
    r.choices = {choice};
    return r;
}

Level::MapNodeRecord namedRecord(int type, const std::string& name, const std::string& option,
                                 const Tolm::Matrix34& matrix) {
    Level::MapNodeRecord r;
    r.type = type;
    r.name = name;
    r.matrix = matrix;
    Level::EditorChoiceParam choice;
    choice.options = {option};
    choice.selected = 0;
    r.choices = {choice};
    return r;
}

}  // namespace MapTest
