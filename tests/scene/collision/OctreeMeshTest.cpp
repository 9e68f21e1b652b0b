/*
 * Checks how the split tree arranges its triangles, and that its ray and sphere answers match
 * those of a SimpleMesh_ over the same mesh. Small hand-made meshes fix when a node splits and
 * where each triangle goes. The parameterized suite then makes soups and grids from a seeded
 * generator, checks that each tree keeps its triangles exactly once, and puts the same random
 * queries to both colliders.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/math/Aabb.h"
#include "scene/collision/OctreeMesh.h"
#include "scene/collision/TestMeshes.h"

namespace Tolm::Collider {
namespace {

using Testing::Mesh;

// T is the index type. The nodes belong to the tree, so a caller must hold the returned pointer
// for as long as it uses root().
template <typename T>
std::unique_ptr<OctreeMesh_<T>> buildTree(const Mesh& mesh) {
    auto tree = std::make_unique<OctreeMesh_<T>>();
    tree->append(mesh.vertices, mesh.indices);
    tree->build();
    return tree;
}

// Small triangles in a row along x, two units apart.
Mesh row(int count) {
    Mesh mesh;
    // Triangle i covers x from 2i to 2i + 1, so a row of n has a box from 0 to 2n - 1 and a gap of
    // one unit between neighbours.
    for (int i = 0; i < count; ++i) mesh.addTriangle({2.0f * i, 0, 0}, {2.0f * i + 1, 0, 0}, {2.0f * i, 1, 0});
    return mesh;
}

// An absent child counts as 0, so a leaf gives 1.
int countNodes(const MeshNode& node) {
    return 1 + (node.left ? countNodes(*node.left) : 0) + (node.right ? countNodes(*node.right) : 0);
}

TEST(ColliderTree, TenTrianglesMakeALeafAndElevenSplit) {
    const auto ten = buildTree<unsigned short>(row(10));
    EXPECT_EQ(countNodes(ten->root()), 1);
    EXPECT_EQ(ten->root().count, 10);
    EXPECT_EQ(ten->root().split, 0.0f);

    const auto eleven = buildTree<unsigned short>(row(11));
    const MeshNode& root = eleven->root();
    // x is by far the longest side of the box: 21 against 1 in y and 0 in z.
    EXPECT_EQ(root.axis, 0);
    EXPECT_EQ(root.split, 10.5f);  // box x from 0 to 21
    // This has to stop the test on failure, as the next lines dereference both children.
    ASSERT_TRUE(root.left && root.right);
    EXPECT_EQ(root.left->count, 5);  // x 0 to 9
    EXPECT_EQ(root.right->count, 5);  // x 12 to 21
    EXPECT_EQ(root.count, 1);  // x 10 to 11 straddles 10.5
    EXPECT_EQ(root.min, (Vec3{0, 0, 0}));
    EXPECT_EQ(root.max, (Vec3{21, 1, 0}));
}

// Twelve triangles are over the leaf limit of ten, but each runs from x = -10 to 10 across the
// middle at 0. The root keeps them all and does not try y, where they are spread from 0 to 1.15.
TEST(ColliderTree, TrianglesStraddlingTheFirstSplitStayAtTheRoot) {
    Mesh mesh;
    for (int i = 0; i < 12; ++i) mesh.addTriangle({-10, 0.1f * i, 0}, {10, 0.1f * i, 0}, {0, 0.1f * i + 0.05f, 0});
    const auto tree = buildTree<unsigned short>(mesh);
    EXPECT_EQ(tree->root().count, 12);
    EXPECT_FALSE(tree->root().left);
    EXPECT_FALSE(tree->root().right);
}

TEST(ColliderTree, RunsThatCannotBeSplitBecomeLeaves) {
    Mesh points;
    // Identical points can't be separated by any plane, so the build has to stop at a leaf of 40
    // instead of splitting forever.
    for (int i = 0; i < 40; ++i) points.addTriangle({1, 2, 3}, {1, 2, 3}, {1, 2, 3});
    const auto pointTree = buildTree<unsigned short>(points);
    EXPECT_EQ(countNodes(pointTree->root()), 1);
    EXPECT_EQ(pointTree->root().count, 40);

    // Half the points elsewhere: one split, then two leaves of point-like triangles.
    for (int i = 0; i < 40; ++i) points.addTriangle({5, 2, 3}, {5, 2, 3}, {5, 2, 3});
    // The box now runs from x = 1 to 5. A split between the clusters sends 40 each way, and
    // neither half can be divided further.
    const auto twoClusters = buildTree<int>(points);
    EXPECT_EQ(countNodes(twoClusters->root()), 3);
    EXPECT_EQ(twoClusters->root().left->count, 40);
    EXPECT_EQ(twoClusters->root().right->count, 40);
}

// Every triangle is kept once, at the node whose run holds it, and each node's box holds its
// triangles.
template <typename T>
void checkTreeKeepsEveryTriangleOnce(const OctreeMesh_<T>& tree) {
    std::vector<int> seen(tree.triangleCount(), 0);
    // The list must be a permutation of the triangle indices, so each slot ends at exactly 1.
    for (int index : tree.triangleList()) ++seen[index];
    for (int count : seen) ASSERT_EQ(count, 1);
    int kept = 0;
    std::vector<const MeshNode*> stack{&tree.root()};
    while (!stack.empty()) {
        const MeshNode* node = stack.back();
        stack.pop_back();
        // Inner nodes count too, since triangles that straddle a split stay in their run.
        kept += node->count;
        for (int i = node->first; i < node->first + node->count; ++i) {
            Vec3 corners[3];
            tree.getTriangle(tree.triangleList()[i], corners[0], corners[1], corners[2]);
            for (const Vec3& p : corners)
                for (int axis = 0; axis < 3; ++axis) {
                    // The bounds are inclusive because a box fits its triangles tightly and
                    // corners lie on its faces.
                    ASSERT_GE(p[axis], node->min[axis]);
                    ASSERT_LE(p[axis], node->max[axis]);
                }
        }
        if (node->left) stack.push_back(node->left.get());
        if (node->right) stack.push_back(node->right.get());
    }
    EXPECT_EQ(kept, tree.triangleCount());
}

// The brute-force and tree answers must agree: hit or miss, distance and point bit for bit, and
// the same triangle or one at the same distance.
template <typename T>
void checkTreeAgreesWithBruteForce(const Mesh& mesh, std::mt19937& random, int rays, int spheres) {
    const SimpleMesh_<T> simple(mesh.vertices, mesh.indices);
    const auto tree = buildTree<T>(mesh);
    checkTreeKeepsEveryTriangleOnce(*tree);
    // An empty mesh has no points to bound and gets a default box instead.
    const Aabb box = mesh.vertices.empty() ? Aabb{} : Aabb::fromPoints(mesh.vertices.data(), static_cast<int>(mesh.vertices.size()));
    const Vec3 centre = (box.min + box.max) * 0.5f;
    // At least 1, so that origins still spread out when the mesh has little or no extent.
    const float reach = std::max((box.max - box.min).length(), 1.0f);
    std::uniform_real_distribution<float> unit(0, 1);

    int hits = 0;
    // The remainders of i mix the kinds of ray. Every fourth aims at a vertex or an edge midpoint,
    // odd ones have a unit direction, and every fifth has a practically unlimited reach. Ray 20
    // aims at a midpoint, unnormalized, with the long reach.
    for (int i = 0; i < rays; ++i) {
        Ray ray;
        ray.origin = centre + Testing::randomPoint(random, reach);
        Vec3 target;
        if (!mesh.vertices.empty() && i % 4 == 0) {
            // Straight at a vertex or an edge midpoint, where neighbouring triangles tie.
            const int first = 3 * static_cast<int>(unit(random) * (mesh.triangleCount() - 1));
            const Vec3 a = mesh.vertices[mesh.indices[first]], b = mesh.vertices[mesh.indices[first + 1]];
            // When i divides by 8 the target is the vertex, and for the other multiples of 4 the
            // midpoint, so both sorts of tie come up.
            target = i % 8 == 0 ? a : (a + b) * 0.5f;
        } else {
            for (int axis = 0; axis < 3; ++axis) target[axis] = box.min[axis] + unit(random) * (box.max[axis] - box.min[axis]);
        }
        ray.direction = target - ray.origin;
        // Distance is measured in lengths of the direction. Left unnormalized, the target is at
        // distance 1, so both scales are tested.
        if (i % 2) ray.direction.normalize();
        ray.maxDistance = i % 5 == 0 ? 1000000.0f : unit(random) * 2 * reach;

        Hit expected, actual;
        const bool simpleHits = simple.raycast(ray, expected);
        ASSERT_EQ(tree->raycast(ray, actual), simpleHits) << "ray " << i;
        if (!simpleHits) continue;
        ++hits;
        // Compared without tolerance: visiting triangles in another order must not change the
        // nearest distance by even one bit.
        ASSERT_EQ(actual.distance, expected.distance) << "ray " << i;
        ASSERT_EQ(actual.point, expected.point) << "ray " << i;
        // Another triangle is accepted only as a true tie, so it is intersected again and must
        // give exactly the same distance.
        if (actual.triangle != expected.triangle) {
            Vec3 a, b, c;
            float t;
            tree->getTriangle(actual.triangle, a, b, c);
            ASSERT_TRUE(intersectRayTriangle(ray.origin, ray.direction, a, b, c, false, t));
            ASSERT_EQ(t, expected.distance) << "ray " << i;
        }
    }
    // Guards against agreement made up of misses: 600 rays need more than 60 hits. Smaller meshes
    // may rarely be hit, so they are exempt.
    if (mesh.triangleCount() >= 100) {
        EXPECT_GT(hits, rays / 10);
    }

    for (int i = 0; i < spheres; ++i) {
        const Sphere sphere{centre + Testing::randomPoint(random, reach * 0.6f), unit(random) * reach * 0.3f};
        Hit expected, actual;
        const bool simpleTouches = simple.sphereContact(sphere, expected);
        ASSERT_EQ(tree->sphereContact(sphere, actual), simpleTouches) << "sphere " << i;
        if (!simpleTouches) continue;
        ASSERT_EQ(actual.distance, expected.distance) << "sphere " << i;
        // Triangles that tie for a sphere may touch it at different points with different normals,
        // so these are compared only when both colliders chose the same one.
        if (actual.triangle == expected.triangle) {
            ASSERT_EQ(actual.point, expected.point) << "sphere " << i;
            ASSERT_EQ(actual.normal, expected.normal) << "sphere " << i;
        }
    }
}

// A grid has two triangles per cell, so a size of 224 gives 100,352.
struct OracleCase {
    std::string name;
    bool grid;
    int size;  // triangles of a soup, cells per side of a grid
    bool wideIndices;
};

// GoogleTest finds this by overload and prints the case's name in messages instead of its raw
// bytes.
void PrintTo(const OracleCase& c, std::ostream* out) { *out << c.name; }

class ColliderTreeOracle : public testing::TestWithParam<OracleCase> {};

TEST_P(ColliderTreeOracle, AnswersAsTheBruteForce) {
    const OracleCase& c = GetParam();
    // The index width is not part of the seed, so Soup and WideSoup, like Grid and WideGrid, run
    // the same mesh and queries with both index types.
    std::mt19937 random(c.size * 7 + c.grid);
    const Mesh mesh = c.grid ? Testing::heightField(c.size, 1.0f, 0.4f, random) : Testing::triangleSoup(c.size, 50, random);
    // The brute force tests every triangle for each query, so the two meshes of about 100,000
    // triangles get 150 rays and 50 spheres instead of 600 and 200.
    const int rays = mesh.triangleCount() > 20000 ? 150 : 600;
    if (c.wideIndices)
        checkTreeAgreesWithBruteForce<int>(mesh, random, rays, rays / 3);
    else
        checkTreeAgreesWithBruteForce<unsigned short>(mesh, random, rays, rays / 3);
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Meshes, ColliderTreeOracle,
                         testing::Values(OracleCase{"EmptySoup", false, 0, false}, OracleCase{"OneTriangle", false, 1, false},
                                         OracleCase{"SmallSoup", false, 40, false}, OracleCase{"Soup", false, 3000, false},
                                         OracleCase{"WideSoup", false, 3000, true}, OracleCase{"SmallGrid", true, 8, false},
                                         OracleCase{"Grid", true, 60, false}, OracleCase{"WideGrid", true, 60, true},
                                         OracleCase{"LargeSoup", false, 100000, true}, OracleCase{"LargeGrid", true, 224, true}),
                         [](const testing::TestParamInfo<OracleCase>& info) { return info.param.name; });

}  // namespace
}  // namespace Tolm::Collider
