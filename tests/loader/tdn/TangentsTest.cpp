#include <gtest/gtest.h>

#include <vector>

#include "loader/Tangents.h"

namespace {

using Tolm::Vec2;
using Tolm::Vec3;

// A small mesh in the z = 0 plane facing +z, with one tangent slot per vertex.
struct PlaneMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uv;
    std::vector<int32_t> indices;
    std::vector<Vec3> tangents;
    Loader::MeshPart part;
    Loader::MeshData data;

    Loader::MeshData& build() {
        normals.assign(positions.size(), Vec3{0, 0, 1});
        tangents.assign(positions.size(), Vec3{9, 9, 9});
        part.indices = indices.data();
        part.count = static_cast<int32_t>(indices.size());
        data.positions = positions.data();
        data.normals = normals.data();
        data.uv[0] = uv.data();
        data.tangents = tangents.data();
        data.vertexCount = static_cast<int32_t>(positions.size());
        data.parts = &part;
        data.partCount = 1;
        return data;
    }
};

TEST(TriangleTangent, DegenerateMappingGivesSmallAxesAndFalse) {
    Vec3 t, b;
    // The three texture coordinates lie on one line.
    EXPECT_FALSE(Loader::triangleTangent({0, 0, 0}, {0, 0}, {1, 0, 0}, {1, 1}, {0, 1, 0}, {2, 2}, t, b));
    EXPECT_EQ(t, (Vec3{0.01f, 0, 0}));
    EXPECT_EQ(b, (Vec3{0, 0.01f, 0}));
}

TEST(TriangleTangent, AxesAreNotNormalised) {
    Vec3 t, b;
    // Texture space stretched by 2 in u: the tangent shrinks to half length.
    EXPECT_TRUE(Loader::triangleTangent({0, 0, 0}, {0, 0}, {1, 0, 0}, {2, 0}, {0, 1, 0}, {0, 1}, t, b));
    EXPECT_FLOAT_EQ(t.x, 0.5f);
    EXPECT_FLOAT_EQ(t.y, 0.0f);
    EXPECT_FLOAT_EQ(b.y, 1.0f);
}

struct HandednessCase {
    const char* name;
    float uSign;
    float vSign;
    Vec3 expected;  // tangent of every vertex, x packed with the handedness
};

class PackedTangent : public testing::TestWithParam<HandednessCase> {};

TEST_P(PackedTangent, StoresHandednessInX) {
    const HandednessCase& c = GetParam();
    PlaneMesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (const Vec3& p : mesh.positions)
        mesh.uv.push_back({p.x * c.uSign, p.y * c.vSign});
    mesh.indices = {0, 1, 2};
    ASSERT_TRUE(Loader::generateTangents(mesh.build()));
    for (const Vec3& t : mesh.tangents) {
        EXPECT_NEAR(t.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(t.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(t.z, c.expected.z, 1e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, PackedTangent,
                         testing::Values(HandednessCase{"RightHandedPlusX", 1, 1, {0.99f, 0, 0}},
                                         HandednessCase{"MirroredInVPlusX", 1, -1, {-0.01f, 0, 0}},
                                         HandednessCase{"MirroredInUMinusX", -1, 1, {-0.99f, 0, 0}}),
                         [](const testing::TestParamInfo<HandednessCase>& info) { return info.param.name; });

TEST(GenerateTangents, DegenerateTrianglesAndUnusedVerticesContributeNothing) {
    PlaneMesh mesh;
    // Vertices 0-2: a good triangle. 3-5: a triangle with its texture coordinates on one
    // line. 6: used by no triangle.
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {5, 5, 0}};
    mesh.uv = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 1}, {2, 2}, {0, 0}};
    mesh.indices = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(Loader::generateTangents(mesh.build()));
    EXPECT_NEAR(mesh.tangents[0].x, 0.99f, 1e-6f);
    for (int v : {3, 4, 5, 6})
        EXPECT_EQ(mesh.tangents[v], (Vec3{0, 0, 0})) << "vertex " << v;
}

TEST(GenerateTangents, MajorityHandednessWinsAndATieCountsAsMirrored) {
    PlaneMesh mesh;
    // Vertex 0 is shared by triangles in three quadrants. Mirrored mappings (u = -x) of the
    // same (1, 0, 0) tangent point the other way, so the winner's direction shows in x.
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    mesh.uv = {{0, 0}, {-1, 0}, {0, 1}, {1, 0}, {0, -1}};  // u = -x everywhere: left-handed
    mesh.indices = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(Loader::generateTangents(mesh.build()));
    EXPECT_NEAR(mesh.tangents[0].x, -0.99f, 1e-6f);

    // One right-handed triangle against one mirrored one: a tie, stored as mirrored.
    PlaneMesh tie;
    tie.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    tie.uv = {{0, 0}, {1, 0}, {0, 1}, {1, 0}};  // triangle 0-1-2 right-handed, 0-2-3 mirrored
    tie.indices = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(Loader::generateTangents(tie.build()));
    EXPECT_LT(tie.tangents[0].x, 0.0f);
    EXPECT_NEAR(tie.tangents[1].x, 0.99f, 1e-6f);  // only the right-handed triangle
}

TEST(GenerateTangents, SkipsTrianglesWithIndicesOutsideTheMesh) {
    PlaneMesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.uv = {{0, 0}, {1, 0}, {0, 1}};
    mesh.indices = {0, 1, 7, 0, 1, 2};
    ASSERT_TRUE(Loader::generateTangents(mesh.build()));
    EXPECT_NEAR(mesh.tangents[2].x, 0.99f, 1e-6f);
}

}  // namespace
