/*
 * Builds collision models from mesh nodes and checks which collider class each node gets and which
 * of its triangles survive. A MeshSource holds the nodes, and a CollisionModel reads one by number
 * at construction and more through addNode. The tests look up the concrete class behind each
 * collider with kindOf, and use strip to control both the number of indices and the largest one.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "scene/collision/CollisionModel.h"
#include "scene/collision/OctreeMesh.h"
#include "scene/collision/TestMeshes.h"

namespace Tolm {
namespace {

using Testing::Mesh;
using Testing::MeshSource;

// Two independent choices: a plain list or a tree, and 16-bit or int indices.
enum class Kind { SimpleShort, SimpleInt, TreeShort, TreeInt };

Kind kindOf(const Collider::Geometry& g) {
    // Tree kinds first: they derive from the simple ones.
    if (dynamic_cast<const Collider::OctreeMesh_<unsigned short>*>(&g)) return Kind::TreeShort;
    if (dynamic_cast<const Collider::OctreeMesh_<int>*>(&g)) return Kind::TreeInt;
    if (dynamic_cast<const Collider::SimpleMesh_<unsigned short>*>(&g)) return Kind::SimpleShort;
    // An unknown class fails the test here, although the function still has to return some kind.
    EXPECT_NE(dynamic_cast<const Collider::SimpleMesh_<int>*>(&g), nullptr);
    return Kind::SimpleInt;
}

// Triangles side by side along x, facing +z, each with its own vertices placed from
// `firstVertex` on (the vertices before it are unused padding).
Mesh strip(int triangles, int firstVertex) {
    Mesh mesh;
    // The padding pushes up the indices without adding triangles: with 70000 of them, 16 triangles
    // use vertices 70000 to 70047.
    mesh.vertices.resize(firstVertex, Vec3{-5, -5, -5});
    // Each triangle is 0.9 wide at a spacing of 1, so a ray straight down meets at most one of
    // them.
    for (int i = 0; i < triangles; ++i) mesh.addTriangle({1.0f * i, 0, 0}, {1.0f * i + 0.9f, 0, 0}, {1.0f * i, 1, 0});
    return mesh;
}

// The index count has to be a multiple of 3, because the test divides it into whole triangles.
struct KindCase {
    const char* name;
    int indices;
    int firstVertex;
    Kind kind;
};

// The tree begins between 16 and 17 triangles. As no vertex is shared, 65,535 indices end at
// vertex 65,534, which fits 16 bits, while 65,538 end at 65,537, which does not.
TEST(CollisionModel, PicksTheColliderKindByIndexCountAndLargestIndex) {
    const KindCase cases[] = {
        {"48 indices", 48, 0, Kind::SimpleShort},
        {"51 indices", 51, 0, Kind::TreeShort},
        {"65,535 indices", 65535, 0, Kind::TreeShort},
        {"65,538 indices", 65538, 0, Kind::TreeInt},
        {"48 indices over vertices beyond 65,535", 48, 70000, Kind::SimpleInt},
        {"51 indices over vertices beyond 65,535", 51, 70000, Kind::TreeInt},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeshSource source;
        const int node = source.addNode(strip(c.indices / 3, c.firstVertex));
        // A second node that is not asked for: the model must still hold one collider only.
        source.addNode(strip(2, 0));
        const CollisionModel model(nullptr, &source, node);
        ASSERT_EQ(model.colliders.size(), 1u);
        const Collider::Geometry& collider = *model.colliders[0].geometry;
        EXPECT_EQ(kindOf(collider), c.kind);
        EXPECT_EQ(model.colliders[0].node, node);
        EXPECT_EQ(collider.id, node);
        EXPECT_EQ(collider.triangleCount(), c.indices / 3);
        EXPECT_EQ(model.referenceCount, 0);

        // The last triangle is where it was built: the indices were not cut to 16 bits.
        const int last = c.indices / 3 - 1;
        Collider::Hit hit;
        // Cut to 16 bits, index 70045 would become 4509 and name a padding vertex at -5, so this
        // ray would find nothing at x = 15.2.
        ASSERT_TRUE(collider.raycast({{last + 0.2f, 0.2f, 1}, {0, 0, -1}, 10}, hit));
        Vec3 a, b, cc;
        collider.getTriangle(hit.triangle, a, b, cc);
        EXPECT_EQ(a, (Vec3{1.0f * last, 0, 0}));
    }
}

TEST(CollisionModel, DropsDegenerateTrianglesAndTrianglesNamingMissingVertices) {
    Mesh mesh;
    mesh.addTriangle({0, 0, 0}, {0, 0, 0}, {0, 0, 0});           // a point
    mesh.addTriangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0});           // a line
    mesh.addTriangle({0, 0, 0}, {0.0001f, 0, 0}, {0, 0.0001f, 0});  // tiny
    mesh.addTriangle({5, 0, 0}, {6, 0, 0}, {5, 1, 0});           // kept
    // The four triangles above use vertices 0 to 11. One missing vertex drops the whole triangle,
    // even though the other two exist.
    mesh.indices.insert(mesh.indices.end(), {0, 1, 99});           // vertex 99 is missing
    mesh.indices.insert(mesh.indices.end(), {9, -1, 10});          // so is vertex -1
    mesh.indices.push_back(9);                                     // a partial triangle
    MeshSource source;
    source.addNode(mesh);
    const CollisionModel model(nullptr, &source, 0);
    ASSERT_EQ(model.colliders.size(), 1u);
    const Collider::Geometry& collider = *model.colliders[0].geometry;
    ASSERT_EQ(collider.triangleCount(), 1);
    Vec3 a, b, c;
    collider.getTriangle(0, a, b, c);
    // The survivor was fourth in the mesh and is now triangle 0, so collider indices don't match
    // source positions once something is dropped.
    EXPECT_EQ(a, (Vec3{5, 0, 0}));
}

// The 90 source indices would be enough for a tree, so the expected plain kind shows that the
// choice follows the triangles left after dropping. The empty collider is still added.
TEST(CollisionModel, AllDegenerateGivesAColliderWithoutTriangles) {
    Mesh mesh;
    for (int i = 0; i < 30; ++i) mesh.addTriangle({1.0f * i, 0, 0}, {1.0f * i, 0, 0}, {1.0f * i + 1, 0, 0});
    MeshSource source;
    source.addNode(mesh);
    const CollisionModel model(nullptr, &source, 0);
    ASSERT_EQ(model.colliders.size(), 1u);
    const Collider::Geometry& collider = *model.colliders[0].geometry;
    EXPECT_EQ(kindOf(collider), Kind::SimpleShort);
    EXPECT_EQ(collider.triangleCount(), 0);
    Collider::Hit hit;
    EXPECT_FALSE(collider.raycast({{5, 0, 1}, {0, 0, -1}, 10}, hit));
    // The sphere is centred on the line the source triangles lay on. It touches nothing because
    // they are gone, not kept as edges.
    EXPECT_FALSE(collider.sphereContact({{5, 0, 0}, 2}, hit));
}

// Each node lacks just one of the two, so either lack alone must be enough to add no collider.
TEST(CollisionModel, NodeWithoutVerticesOrIndicesAddsNothing) {
    MeshSource source;
    Mesh noIndices = strip(3, 0);
    noIndices.indices.clear();
    Mesh noVertices = strip(3, 0);
    noVertices.vertices.clear();
    source.addNode(noIndices);
    source.addNode(noVertices);
    EXPECT_TRUE(CollisionModel(nullptr, &source, 0).colliders.empty());
    EXPECT_TRUE(CollisionModel(nullptr, &source, 1).colliders.empty());
}

TEST(CollisionModel, ReadsEveryPartInOrder) {
    MeshSource source;
    const int node = source.addNode(strip(20, 0));
    auto& parts = source.nodes[node].parts;
    // Split the 20 triangles into three parts.
    std::vector<int32_t> all = parts[0];
    // The indices were copied first because this assignment replaces the list they came from. The
    // cut after 9 falls between triangles, giving 3, none and 17, which must add up to 20 in one
    // collider.
    parts = {{all.begin(), all.begin() + 9}, {}, {all.begin() + 9, all.end()}};
    CollisionModel model(nullptr, &source, node);
    // Adding the same node again gives a second collider, not a merged or skipped one.
    model.addNode(&source, node);
    ASSERT_EQ(model.colliders.size(), 2u);
    for (const CollisionModel::Item& item : model.colliders) {
        EXPECT_EQ(item.geometry->triangleCount(), 20);
        EXPECT_EQ(kindOf(*item.geometry), Kind::TreeShort);
    }
}

}  // namespace
}  // namespace Tolm
