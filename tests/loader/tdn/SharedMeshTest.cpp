// A mesh shown by two nodes, and two meshes drawing from one triangle buffer, must end up
// where the same model with every mesh duplicated ends up: the conversion corrects and bakes
// shared data once.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "engine/files/MemFile.h"
#include "loader/tdn/FileMatrix.h"
#include "loader/tdn/Loader3DN.h"

namespace {

using Loader::Scene3DN;

// Collects every mesh object's triangle corners in world space: rest transform x decode x
// stored position, by node name (the test's nodes all hang from the root).
class WorldRecorder : public Loader::ILoader::IOnLoad {
public:
    std::map<std::string, std::vector<Tolm::Vec3>> corners;

    void onSceneInfo(const Loader::PropertyList*) override {}
    Loader::Handle onTexture(const Loader::TextureInfo*) override { return nullptr; }
    Loader::Handle onMaterial(const Loader::MaterialInfo*) override { return next(); }
    // Expands the indexed triangles into a flat list of decoded corners, three per triangle. As
    // long as triangles keep their order, entry n is the same corner however vertices were merged
    // or renumbered, so two loads can be compared entry by entry.
    Loader::Handle onMesh(const Loader::MeshInfo* info) override {
        std::vector<Tolm::Vec3> mesh;
        for (int p = 0; p < info->data.partCount; ++p) {
            const Loader::MeshPart& part = info->data.parts[p];
            for (int i = 0; i < part.count; ++i)
                mesh.push_back(info->decode.transformPoint(info->data.positions[part.indices[i]]));
        }
        meshes_.push_back(std::move(mesh));
        // The handle is the mesh's position plus one, so the first mesh gets 1 and not a null
        // handle; onObject takes the one off again.
        return reinterpret_cast<Loader::Handle>(meshes_.size());
    }
    // The object's mesh must have been reported first. A null handle gives 0 - 1, which wraps to
    // the largest size_t, so at() throws instead of reading some other mesh.
    Loader::Handle onObject(const Loader::ObjectInfo* info) override {
        const Tolm::Transform rest{info->translation, info->scale, info->rotation};
        const Tolm::Matrix34 world = rest.toMatrix34();
        std::vector<Tolm::Vec3>& out = corners[info->properties.find("name")->text()];
        for (const Tolm::Vec3& p : meshes_.at(reinterpret_cast<size_t>(info->mesh) - 1))
            out.push_back(world.transformPoint(p));
        return next();
    }
    void onAnimation(const Loader::AnimationInfo*) override {}
    void onGroup(const Loader::GroupInfo*) override {}
    Loader::Handle onLight(const Loader::LightInfo*) override { return next(); }
    Loader::Handle onBone(const Loader::BoneInfo*) override { return next(); }
    Loader::Handle onNode(const Loader::NodeInfo*) override { return next(); }
    Loader::Handle onEffect(const Loader::PropertyList*) override { return next(); }
    Loader::Handle onLayer(const Loader::LayerInfo*) override { return next(); }
    void onLog(const char*) override {}

private:
    // These start at 1000001, far above the small mesh numbers, so one passed as a mesh by mistake
    // fails in onObject rather than matching.
    Loader::Handle next() { return reinterpret_cast<Loader::Handle>(++handles_ + 1000000); }
    std::vector<std::vector<Tolm::Vec3>> meshes_;
    size_t handles_ = 0;
};

// The axis need not have unit length, and the default scale and rotation change nothing.
struct Placement {
    Tolm::Vec3 scale{1, 1, 1};
    Tolm::Vec3 axis{0, 0, 1};
    float degrees = 0.0f;
    Tolm::Vec3 translation;
};

// A file matrix (row-vector order) that scales, then rotates, then translates.
Tolm::Matrix44 fileMatrix(const Placement& p) {
    Tolm::Vec3 a = p.axis;
    // The rotation formula below holds only for a unit axis, and some cases pass {1, 1, 0} or {0,
    // 1, 1}.
    a.normalize();
    const float angle = p.degrees * 3.14159265f / 180.0f;
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    const float r[3][3] = {{t * a.x * a.x + c, t * a.x * a.y - s * a.z, t * a.x * a.z + s * a.y},
                           {t * a.x * a.y + s * a.z, t * a.y * a.y + c, t * a.y * a.z - s * a.x},
                           {t * a.x * a.z - s * a.y, t * a.y * a.z + s * a.x, t * a.z * a.z + c}};
    Tolm::Matrix44 m;  // identity
    for (int i = 0; i < 3; ++i) {
        // r is written for column vectors, so it is stored transposed, and each row takes the
        // scale of its source axis. Scale {2, 1, 1} with 90 degrees about z gives row 0 = (0, 2,
        // 0): x is stretched first, then turned onto y.
        for (int j = 0; j < 3; ++j)
            m.m[j][i] = r[i][j] * p.scale[j];
        m.m[3][i] = p.translation[i];
    }
    return m;
}

// The bind matrices of the two meshes: each moves and scales the exported vertices, so both
// the bake and the unit-cube scaling have work to do.
Tolm::Matrix44 bindA() { return fileMatrix({{0.5f, 0.5f, 0.5f}, {1, 0, 0}, 30.0f, {-1.0f, 2.0f, 0.5f}}); }
Tolm::Matrix44 bindB() { return fileMatrix({{2.0f, 1.0f, 1.0f}, {0, 1, 0}, -45.0f, {3.0f, 0.0f, -2.0f}}); }

// Two triangles, one corner per vertex; a material so small meshes are scaled into the cube.
const std::vector<Tolm::Vec3> kCorners = {{14, 0, 0}, {15, 2, 0}, {14, 1, 3}, {16, -1, 1}, {14, 0, 0}, {15, 2, 0}};
void addTriangles(Scene3DN& m) {
    Scene3DN::VertexBuffer vb;
    vb.positions = kCorners;
    m.vertexBuffers.push_back(vb);
    Scene3DN::TriangleBuffer tb;
    // Taken after the push, so it names the buffer just added whatever the model already held.
    tb.vertexBuffer = static_cast<int32_t>(m.vertexBuffers.size() - 1);
    tb.lists = {{{0, 1, 2}, {3, 4, 5}}};
    tb.materials = {1};
    m.triangleBuffers.push_back(tb);
}

// The matrix goes into inverseBind as given, and the test's expected positions use it without
// inverting it. Two calls with the same triangleBuffer make two meshes that share it.
void addMesh(Scene3DN& m, int32_t triangleBuffer, const Tolm::Matrix44& bind) {
    Scene3DN::Mesh mesh;
    mesh.triangleBuffer = triangleBuffer;
    mesh.inverseBind = bind;
    m.meshes.push_back(mesh);
}

void addNode(Scene3DN& m, const char* name, int32_t mesh, const Placement& placement) {
    Scene3DN::Node node;
    node.name = name;
    node.mesh = mesh;
    node.matrices = {fileMatrix(placement)};
    m.nodes.push_back(node);
}

// Index 1 in addTriangles means "paint" only if emptyModel leaves exactly one material before it.
// model() counts on the same for triangle buffers and meshes, whose first additions it calls 1.
Scene3DN baseModel() {
    Scene3DN m = TestFixture::emptyModel();
    Scene3DN::Material material;
    material.name = "paint";
    m.materials.push_back(material);
    return m;
}

// Only TwoMeshesOneTriangleBuffer gives the second mesh another bind matrix; with the other two,
// both nodes show data bound by bindA.
enum class Sharing { OneMeshTwoNodes, TwoMeshesOneTriangleBuffer, TwoMeshesSameBindOneTriangleBuffer };

// The model with the sharing, or with every mesh and buffer duplicated.
Scene3DN model(Sharing sharing, bool duplicated, const Placement& first, const Placement& second) {
    Scene3DN m = baseModel();
    const Tolm::Matrix44 secondBind = sharing == Sharing::TwoMeshesOneTriangleBuffer ? bindB() : bindA();
    addTriangles(m);
    // The copies have separate indices: the second addTriangles makes buffer 2, and mesh 2 draws
    // from it. For OneMeshTwoNodes, mesh 2 repeats mesh 1 exactly, since secondBind is then bindA.
    if (duplicated) {
        addTriangles(m);
        addMesh(m, 1, bindA());
        addMesh(m, 2, secondBind);
        addNode(m, "first", 1, first);
        addNode(m, "second", 2, second);
    } else if (sharing == Sharing::OneMeshTwoNodes) {
        addMesh(m, 1, bindA());
        addNode(m, "first", 1, first);
        addNode(m, "second", 1, second);
    } else {
        addMesh(m, 1, bindA());
        addMesh(m, 1, secondBind);
        addNode(m, "first", 1, first);
        addNode(m, "second", 2, second);
    }
    return m;
}

std::map<std::string, std::vector<Tolm::Vec3>> worldCorners(const Scene3DN& m) {
    std::vector<uint8_t> bytes = Loader::Writer3DN::toBytes(m);
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "shared.3DN");
    Loader::Loader3DN loader(&file, 1, true, nullptr);
    WorldRecorder recorder;
    // ASSERT_TRUE cannot be used in a function that returns a value. A failed load is recorded
    // here, and the caller's size checks then judge whatever was collected.
    EXPECT_TRUE(loader.load(&recorder));
    return recorder.corners;
}

struct SharedCase {
    const char* name;
    Sharing sharing;
    Placement first;
    Placement second;
    friend void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }
};

std::string caseName(const testing::TestParamInfo<SharedCase>& info) { return info.param.name; }

class SharedMesh : public testing::TestWithParam<SharedCase> {};

// The duplicated model is first held against positions computed here, and only then serves as the
// reference for the shared one. Without the first step, a mistake that moved both models alike
// would pass.
TEST_P(SharedMesh, EndsWhereItsDuplicateEnds) {
    const SharedCase& c = GetParam();
    const auto shared = worldCorners(model(c.sharing, false, c.first, c.second));
    const auto duplicated = worldCorners(model(c.sharing, true, c.first, c.second));
    ASSERT_EQ(duplicated.size(), 2u);
    ASSERT_EQ(shared.size(), 2u);
    // The duplicated model itself lands where node matrix x bind matrix puts the exported corners.
    const Tolm::Matrix44 secondBind = c.sharing == Sharing::TwoMeshesOneTriangleBuffer ? bindB() : bindA();
    // In column form the right-hand factor acts first: the bind matrix, then the node.
    const std::pair<const char*, Tolm::Matrix44> placed[] = {
        {"first", Loader::columnForm(fileMatrix(c.first)) * Loader::columnForm(bindA())},
        {"second", Loader::columnForm(fileMatrix(c.second)) * Loader::columnForm(secondBind)}};
    for (const auto& [node, matrix] : placed) {
        const std::vector<Tolm::Vec3>& got = duplicated.at(node);
        ASSERT_EQ(got.size(), kCorners.size()) << node;
        for (size_t i = 0; i < got.size(); ++i) {
            const Tolm::Vec4 p = matrix.transform({kCorners[i].x, kCorners[i].y, kCorners[i].z, 1.0f});
            const float expected[3] = {p.x, p.y, p.z};
            // The tolerance grows with the coordinate: 0.001 near zero, 0.051 at 50.
            for (int a = 0; a < 3; ++a)
                ASSERT_NEAR(got[i][a], expected[a], 1e-3f * (1.0f + std::fabs(expected[a]))) << node << " corner " << i;
        }
    }
    for (const auto& [node, expected] : duplicated) {
        const std::vector<Tolm::Vec3>& got = shared.at(node);
        ASSERT_EQ(got.size(), expected.size()) << node;
        // EXPECT lets one run report every corner and axis that differs.
        for (size_t i = 0; i < got.size(); ++i)
            for (int a = 0; a < 3; ++a)
                EXPECT_NEAR(got[i][a], expected[i][a], 1e-3f * (1.0f + std::fabs(expected[i][a])))
                    << node << " corner " << i << " axis " << a;
    }
}

// The first node stretches along x, so its clean-up is not the identity.
const Placement kStretched{{2, 1, 1}, {0, 0, 1}, 20.0f, {1, 2, 3}};

// In the first two cases both nodes have the same scale; in the next two the scales differ, so the
// nodes disagree about the stretch of their one mesh. PlainNodesOtherBind leaves both nodes at the
// defaults, so only the bind matrices tell its meshes apart.
INSTANTIATE_TEST_SUITE_P(
    Loader, SharedMesh,
    testing::Values(
        SharedCase{"SameStretchMovedAndTurned", Sharing::OneMeshTwoNodes, kStretched, {{2, 1, 1}, {0, 0, 1}, 110.0f, {-5, 0, 4}}},
        SharedCase{"SameStretchTwice", Sharing::OneMeshTwoNodes, kStretched, kStretched},
        SharedCase{"StretchedAndUniform", Sharing::OneMeshTwoNodes, kStretched, {{3, 3, 3}, {0, 0, 1}, 0.0f, {0, 0, 0}}},
        SharedCase{"OtherStretchOtherAxis", Sharing::OneMeshTwoNodes, kStretched, {{1, 0.5f, 4}, {0, 1, 0}, 90.0f, {2, -3, 1}}},
        SharedCase{"PlainNodesSameBind", Sharing::TwoMeshesSameBindOneTriangleBuffer, {}, {{1, 1, 1}, {1, 1, 0}, 60.0f, {7, 0, 0}}},
        SharedCase{"StretchedNodesSameBind", Sharing::TwoMeshesSameBindOneTriangleBuffer, kStretched, {{0.5f, 2, 1}, {1, 0, 0}, 45.0f, {0, 1, 0}}},
        SharedCase{"PlainNodesOtherBind", Sharing::TwoMeshesOneTriangleBuffer, {}, {}},
        SharedCase{"StretchedNodesOtherBind", Sharing::TwoMeshesOneTriangleBuffer, kStretched, {{3, 1, 2}, {0, 1, 1}, -30.0f, {4, 4, 4}}}),
    caseName);

}  // namespace
