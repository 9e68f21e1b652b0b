/*
 * Checks ray and sphere queries on triangles few and simple enough to work the answers out by
 * hand. Each test fills a Mesh and gives its vertices and indices to a SimpleMesh_ at
 * construction, or to an OctreeMesh_ through append and then build, which must both come before a
 * query. A query answers with a bool and fills a Hit, which the tests compare with a table of
 * cases. Where several triangles tie, the tree's answer is checked against a plain recursive walk
 * over the same nodes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/math/Ray.h"
#include "scene/collision/OctreeMesh.h"
#include "scene/collision/SimpleMesh.h"
#include "scene/collision/TestMeshes.h"

namespace Tolm::Collider {
namespace {

using Testing::Mesh;

// The unit right triangle in the z = 0 plane, facing +z.
Mesh unitTriangle() {
    Mesh mesh;
    mesh.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    return mesh;
}

// The distance is compared only when hits is true, so the missing cases carry a 0 that means
// nothing.
struct RayCase {
    const char* name;
    Ray ray;
    bool hits;
    float distance;
};

// The accepted range is half open: a hit at distance 0 counts, one at the maximum distance does
// not. The triangle z = 0 seen from z = 1 is at distance 1, so a reach of 1 misses and a reach of
// 1.0001 hits.
TEST(ColliderRay, OneSidedHitsWithinRange) {
    const RayCase cases[] = {
        {"from the front", {{0.25f, 0.25f, 1}, {0, 0, -1}, 10}, true, 1},
        {"origin on the face is a hit at zero", {{0.25f, 0.25f, 0}, {0, 0, -1}, 10}, true, 0},
        {"hit exactly at the maximum distance does not count", {{0.25f, 0.25f, 1}, {0, 0, -1}, 1}, false, 0},
        {"just inside the maximum distance", {{0.25f, 0.25f, 1}, {0, 0, -1}, 1.0001f}, true, 1},
        {"from behind along the normal passes through", {{0.25f, 0.25f, -1}, {0, 0, 1}, 10}, false, 0},
        {"triangle behind the origin", {{0.25f, 0.25f, -1}, {0, 0, -1}, 10}, false, 0},
        {"parallel to the plane", {{-1, 0.25f, 0}, {1, 0, 0}, 10}, false, 0},
        {"on an edge", {{0.5f, 0.5f, 2}, {0, 0, -1}, 10}, true, 2},
        {"on a corner", {{0, 0, 2}, {0, 0, -1}, 10}, true, 2},
        {"beside the triangle", {{0.6f, 0.6f, 2}, {0, 0, -1}, 10}, false, 0},
    };
    const Mesh mesh = unitTriangle();
    const SimpleMesh_<unsigned short> collider(mesh.vertices, mesh.indices);
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        Hit hit;
        // A negative distance lies outside the accepted range, so if it is still there after a
        // miss, the query wrote nothing to it.
        hit.distance = -7;
        ASSERT_EQ(collider.raycast(c.ray, hit), c.hits);
        if (!c.hits) {
            EXPECT_EQ(hit.distance, -7) << "a miss leaves the hit unchanged";
            continue;
        }
        EXPECT_FLOAT_EQ(hit.distance, c.distance);
        EXPECT_EQ(hit.triangle, 0);
        EXPECT_EQ(hit.normal, (Vec3{0, 0, 1}));
        // The hit point lies on the ray at the reported distance: for the edge case, (0.5, 0.5, 2)
        // moved by 2 along -z gives (0.5, 0.5, 0).
        const Vec3 expected = c.ray.origin + c.ray.direction * c.distance;
        EXPECT_FLOAT_EQ(hit.point.x, expected.x);
        EXPECT_FLOAT_EQ(hit.point.y, expected.y);
        EXPECT_FLOAT_EQ(hit.point.z, expected.z);
    }
}

// A ray with an infinite direction has no point at any distance but 0, where it comes out as not
// a number; its quotients are not numbers either and must not pass for a hit on a face the ray
// never reaches (here one far beside the origin, seen edge-on by no finite ray either way).
TEST(ColliderRay, InfiniteDirectionHitsNothing) {
    Mesh mesh;
    mesh.addTriangle({0, 0, 0}, {1, -0.1f, 0}, {0.2f, 1, 0});
    // Twenty copies stacked two units apart, from z = 0 to z = 38, are enough for the tree to
    // split, so the ray also meets the boxes of inner nodes.
    Mesh many;
    for (int i = 0; i < 20; ++i)
        many.addTriangle({0, 0, 2.0f * i}, {1, -0.1f, 2.0f * i}, {0.2f, 1, 2.0f * i});
    const SimpleMesh_<unsigned short> simple(mesh.vertices, mesh.indices);
    const auto tree = std::make_unique<OctreeMesh_<int>>();
    tree->append(many.vertices, many.indices);
    tree->build();
    // The origin has the same z = 10 as the sixth stacked triangle, but x = 5 is well beyond its
    // corners, which end at x = 1.
    const Ray ray{{5, -5, 10}, {0.1f, 0.2f, -INFINITY}, 1000000};
    float t = 0;
    // The bare triangle test comes first, so a failure shows whether the arithmetic or a
    // collider's own walk let the ray through.
    EXPECT_FALSE(intersectRayTriangle(ray.origin, ray.direction, {0, 0, 0}, {1, -0.1f, 0}, {0.2f, 1, 0}, false, t));
    Hit hit;
    EXPECT_FALSE(simple.raycast(ray, hit)) << hit.distance;
    EXPECT_FALSE(tree->raycast(ray, hit)) << hit.distance;
}

TEST(ColliderRay, TwoSidedTestAcceptsTheBackFace) {
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    float t = 0;
    // The same ray is asked twice and only the two-sided flag changes. It starts one unit behind
    // the face and runs along the normal, hence t = 1 once back faces count.
    EXPECT_FALSE(intersectRayTriangle({0.25f, 0.25f, -1}, {0, 0, 1}, a, b, c, false, t));
    ASSERT_TRUE(intersectRayTriangle({0.25f, 0.25f, -1}, {0, 0, 1}, a, b, c, true, t));
    EXPECT_FLOAT_EQ(t, 1);
}

// The walk the split tree's ray query is defined by: a node's own run, then left, then right,
// each subtree pruned by its box, strictly nearer wins.
bool referenceTreeWalk(const OctreeMesh_<unsigned short>& mesh, const MeshNode& node, const Ray& ray, float& best,
                       int& triangle) {
    // A negative result means the box is missed. Passing best as the reach lets a hit found
    // earlier rule out boxes that begin farther away.
    if (rayAabb(ray.origin, ray.direction, {node.min, node.max}, best) < 0) return false;
    bool found = false;
    // A node's run is a range of positions in triangleList, and the entry at each position is the
    // real triangle index.
    for (int i = node.first; i < node.first + node.count; ++i) {
        Vec3 a, b, c;
        mesh.getTriangle(mesh.triangleList()[i], a, b, c);
        float t;
        // With a strict comparison, a later triangle at the same distance does not replace the
        // first one met.
        if (intersectRayTriangle(ray.origin, ray.direction, a, b, c, false, t) && t >= 0 && t < best) {
            best = t;
            triangle = mesh.triangleList()[i];
            found = true;
        }
    }
    // Both children are walked even when a hit is already found, since a nearer one may follow.
    // Joining the calls with || would skip the later ones.
    if (node.left && referenceTreeWalk(mesh, *node.left, ray, best, triangle)) found = true;
    if (node.right && referenceTreeWalk(mesh, *node.right, ray, best, triangle)) found = true;
    return found;
}

TEST(ColliderRay, SharedEdgeGoesToLowestIndexOrFirstMetInTheTree) {
    std::mt19937 random(3);
    const Mesh grid = Testing::heightField(6, 1.0f, 0.0f, random);  // flat: 72 triangles
    const SimpleMesh_<unsigned short> simple(grid.vertices, grid.indices);
    OctreeMesh_<unsigned short> tree;
    tree.append(grid.vertices, grid.indices);
    tree.build();

    // Counts the rays for which the tree picks the triangle with the higher index. At zero, the
    // test could not tell the tree's order from index order.
    int treeDiffersFromIndexOrder = 0;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Through the middle of each quad's diagonal, shared by its two triangles.
            const Ray ray{{x + 0.5f, y + 0.5f, 3}, {0, 0, -1}, 100};
            // Each quad owns two consecutive triangles, row by row: x = 2, y = 1 gives 2 * (6 + 2)
            // = 16, and its partner is 17.
            const int lower = 2 * (y * 6 + x);
            float t0, t1;
            Vec3 a, b, c;
            simple.getTriangle(lower, a, b, c);
            ASSERT_TRUE(intersectRayTriangle(ray.origin, ray.direction, a, b, c, false, t0));
            simple.getTriangle(lower + 1, a, b, c);
            ASSERT_TRUE(intersectRayTriangle(ray.origin, ray.direction, a, b, c, false, t1));
            // The distances must be equal to the last bit, otherwise there is no tie and the
            // nearer triangle would win whatever the order.
            ASSERT_EQ(t0, t1);

            Hit simpleHit, treeHit;
            ASSERT_TRUE(simple.raycast(ray, simpleHit));
            EXPECT_EQ(simpleHit.triangle, lower);
            // The walk starts from the ray's full reach, as a query does, so a hit must be nearer
            // than 100 to count.
            float best = ray.maxDistance;
            int firstMet = -1;
            ASSERT_TRUE(referenceTreeWalk(tree, tree.root(), ray, best, firstMet));
            ASSERT_TRUE(tree.raycast(ray, treeHit));
            EXPECT_EQ(treeHit.triangle, firstMet);
            EXPECT_EQ(treeHit.distance, simpleHit.distance);
            treeDiffersFromIndexOrder += treeHit.triangle != lower;
        }
    }
    EXPECT_GT(treeDiffersFromIndexOrder, 0) << "the fixture should show the two orders apart";
}

// The point and normal are compared only when touches is true. The distance isn't listed because
// it follows from the centre and the point.
struct SphereCase {
    const char* name;
    Sphere sphere;
    bool touches;
    Vec3 point;
    Vec3 normal;
};

TEST(ColliderSphere, NearestPointStrictlyInside) {
    // Length from the edge foot (0.25, 0, 0) to the centre (0.25, 0.25, -0.1), about 0.269. That
    // is inside the radius 0.5 but outside 0.2, which separates the two cases behind the face. The
    // foot (0, 0.25, 0) is equally near, so the case also fixes that the edge between the first
    // two corners is reported.
    const float behind = std::sqrt(0.25f * 0.25f + 0.1f * 0.1f);
    const SphereCase cases[] = {
        {"corner exactly on the surface", {{-1, 0, 0}, 1.0f}, false, {}, {}},
        {"corner just inside", {{-1, 0, 0}, 1.001f}, true, {0, 0, 0}, {-1, 0, 0}},
        {"face point in front", {{0.25f, 0.25f, 0.1f}, 0.5f}, true, {0.25f, 0.25f, 0}, {0, 0, 1}},
        {"centre behind the face: nearest edge foot", {{0.25f, 0.25f, -0.1f}, 0.5f}, true, {0.25f, 0, 0},
         Vec3{0, 0.25f, -0.1f} / behind},
        {"centre behind the face, edges out of reach", {{0.25f, 0.25f, -0.1f}, 0.2f}, false, {}, {}},
        {"centre on the face takes the face normal", {{0.25f, 0.25f, 0}, 0.5f}, true, {0.25f, 0.25f, 0}, {0, 0, 1}},
        {"far away", {{5, 5, 5}, 1}, false, {}, {}},
    };
    const Mesh mesh = unitTriangle();
    const SimpleMesh_<unsigned short> collider(mesh.vertices, mesh.indices);
    for (const SphereCase& c : cases) {
        SCOPED_TRACE(c.name);
        Hit hit;
        ASSERT_EQ(collider.sphereContact(c.sphere, hit), c.touches);
        if (!c.touches) continue;
        EXPECT_NEAR(hit.point.x, c.point.x, 1e-6f);
        EXPECT_NEAR(hit.point.y, c.point.y, 1e-6f);
        EXPECT_NEAR(hit.point.z, c.point.z, 1e-6f);
        // The distance runs from the sphere's centre to the contact point and is not the depth: a
        // centre 0.1 in front of the face with radius 0.5 gives 0.1, not 0.4.
        EXPECT_NEAR(hit.distance, (c.sphere.centre - c.point).length(), 1e-6f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-5f);
        EXPECT_EQ(hit.triangle, 0);
    }
}

// Edges of ten billion units make a normal product too long to square; the triangle still has a
// face, hit with a unit normal.
TEST(ColliderRay, HugeTrianglesAreHitWithAUnitNormal) {
    // The normal product is 1e20 long and its square, 1e40, is beyond the largest float, about
    // 3.4e38.
    Mesh mesh;
    mesh.addTriangle({0, 0, 0}, {1e10f, 0, 0}, {0, 1e10f, 0});
    const SimpleMesh_<int> simple(mesh.vertices, mesh.indices);
    OctreeMesh_<int> tree;
    tree.append(mesh.vertices, mesh.indices);
    tree.build();
    for (const Geometry* collider : {static_cast<const Geometry*>(&simple), static_cast<const Geometry*>(&tree)}) {
        Hit hit;
        ASSERT_TRUE(collider->raycast({{1, 1, 1}, {0, 0, -1}, 10}, hit));
        EXPECT_EQ(hit.distance, 1);
        EXPECT_EQ(hit.normal, (Vec3{0, 0, 1}));
    }
}

// A triangle without a normal of its own (point-like, or its corners on one line) has no face to
// touch: only its corners and edges may, and a sphere reaching the triangle's box on every axis
// but none of its points touches nothing. A triangle so large that its normal product overflows
// keeps its face.
TEST(ColliderSphere, DegenerateAndHugeTrianglesAreTouchedOnlyWhereTheyReach) {
    struct Case {
        const char* name;
        Vec3 a, b, c;
        Sphere sphere;
        bool touches;
        Vec3 point;
    };
    // Reaching the box on every axis is not enough: an offset of 0.7 on each axis is under the
    // radius 1, yet the corner is about 1.21 away. In the far overflow case the plane is z = x, so
    // the centre (1, 1, 3000) is about 2120 from it, beyond the radius 1000.
    const Case cases[] = {
        {"point-like, out of reach", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {{0.7f, 0.7f, 0.7f}, 1.0f}, false, {}},
        {"point-like, its corner inside", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {{0.5f, 0.5f, 0}, 1.0f}, true, {0, 0, 0}},
        {"on a line, out of reach", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {{5, 0.9f, 0.9f}, 1.0f}, false, {}},
        {"on a line, an edge foot inside", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {{4, 0.5f, 0}, 1.0f}, true, {4, 0, 0}},
        {"normal product overflows, face out of reach", {0, 0, 0}, {1e19f, 0, 1e19f}, {0, 1e19f, 0},
         {{1, 1, 3000}, 1000.0f}, false, {}},
        {"normal product overflows, face point inside", {0, 0, 0}, {1e10f, 0, 0}, {0, 1e10f, 0}, {{5, 5, 0.5f}, 1.0f},
         true, {5, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        mesh.addTriangle(c.a, c.b, c.c);
        const SimpleMesh_<int> simple(mesh.vertices, mesh.indices);
        OctreeMesh_<int> tree;
        tree.append(mesh.vertices, mesh.indices);
        tree.build();
        for (const Geometry* collider : {static_cast<const Geometry*>(&simple), static_cast<const Geometry*>(&tree)}) {
            Hit hit;
            const bool touched = collider->sphereContact(c.sphere, hit);
            EXPECT_EQ(touched, c.touches);
            // A wrong answer is already recorded above. The contact is compared only when both
            // sides say there is one, since otherwise the hit or the expected point has no
            // meaning.
            if (!touched || !c.touches) continue;
            EXPECT_EQ(hit.point, c.point);
            EXPECT_FLOAT_EQ(hit.distance, (c.sphere.centre - c.point).length());
        }
    }
}

}  // namespace
}  // namespace Tolm::Collider
