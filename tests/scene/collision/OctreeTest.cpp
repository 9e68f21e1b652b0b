#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "scene/collision/CollisionInstance.h"
#include "scene/collision/CollisionModel.h"
#include "scene/collision/OctreeEntry.h"
#include "scene/collision/OctreeNode.h"
#include "scene/collision/TestMeshes.h"

namespace Tolm {
namespace {

using Testing::Mesh;
using Testing::MeshSource;

const Vec3 kRootLo{-1000, -1000, -100};
const Vec3 kRootHi{1000, 1000, 100};

// A unit square in the z = 0 plane facing +z, centred on the origin (bounding radius 0.707).
std::unique_ptr<Collider::Geometry> unitSquare() {
    const Vec3 vertices[] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    return buildCollider(vertices, {0, 1, 2, 0, 2, 3});
}

Matrix34 placement(const Vec3& at, float scale = 1.0f) {
    return Matrix34(scale, 0, 0, at.x, 0, scale, 0, at.y, 0, 0, scale, at.z);
}

// Entries of one collider, made and filed through the public calls.
class Placer {
public:
    explicit Placer(OctreeNode* root) : root_(root), geometry_(unitSquare()) {}
    ~Placer() {
        for (auto& entry : entries_) entry->remove();
    }
    OctreeEntry* place(const Matrix34& transform) {
        entries_.push_back(std::make_unique<OctreeEntry>(root_, geometry_.get()));
        OctreeEntry* entry = entries_.back().get();
        entry->transform = transform;
        entry->update();
        return entry;
    }
    OctreeEntry* place(const Vec3& at, float scale = 1.0f) { return place(placement(at, scale)); }

private:
    OctreeNode* root_;
    std::unique_ptr<Collider::Geometry> geometry_;
    std::vector<std::unique_ptr<OctreeEntry>> entries_;
};

// Each entry at the node and index it records, children all eight or none, parent links right.
// Returns the number of entries filed in the subtree.
int checkTree(const OctreeNode& node, const OctreeNode* parent) {
    EXPECT_EQ(node.parent, parent);
    int count = static_cast<int>(node.entries.size());
    for (size_t i = 0; i < node.entries.size(); ++i) {
        EXPECT_EQ(node.entries[i]->node, &node);
        EXPECT_EQ(node.entries[i]->index, static_cast<int>(i));
    }
    for (const OctreeNode* child : node.children) {
        EXPECT_EQ(child == nullptr, node.isLeaf());
        if (child != nullptr) count += checkTree(*child, &node);
    }
    return count;
}

TEST(Octree, EmptyTreeMisses) {
    OctreeNode root(kRootLo, kRootHi);
    EXPECT_EQ(root.min, (Vec3{-1600, -1600, -160}));
    EXPECT_EQ(root.max, (Vec3{1600, 1600, 160}));
    Collider::Hit hit;
    hit.triangle = 5;
    hit.entry = reinterpret_cast<OctreeEntry*>(&root);
    EXPECT_FALSE(root.raycast({0, 0, 50}, {0, 0, -1}, 1000000, &hit));
    EXPECT_EQ(hit.entry, nullptr);
    EXPECT_EQ(hit.triangle, -1);
    EXPECT_FALSE(root.raycast({0, 0, 50}, {0, 0, -1}, 1000000, nullptr));
}

TEST(Octree, TenthEntrySplitsALeafOfNine) {
    OctreeNode root(kRootLo, kRootHi);
    Placer placer(&root);
    for (int i = 0; i < 9; ++i) placer.place(Vec3{-900.0f + 200 * i, 300, 0});
    EXPECT_TRUE(root.isLeaf());
    EXPECT_EQ(root.entries.size(), 9u);
    placer.place(Vec3{0, -300, 0});
    EXPECT_FALSE(root.isLeaf());
    EXPECT_EQ(checkTree(root, nullptr), 10);
    EXPECT_LT(root.entries.size(), 10u);
}

TEST(Octree, LeafUnderHalfAUnitKeepsAnyNumber) {
    OctreeNode root({-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f});  // loose half-extent 0.48
    Placer placer(&root);
    for (int i = 0; i < 30; ++i) placer.place(Vec3{0.01f * i - 0.15f, 0, 0}, 0.01f);
    EXPECT_TRUE(root.isLeaf());
    EXPECT_EQ(root.entries.size(), 30u);
}

TEST(Octree, BoxCentreOnTheCentrePlaneGoesToTheLowerChild) {
    OctreeNode root(kRootLo, kRootHi);
    Placer placer(&root);
    for (int i = 0; i < 10; ++i) placer.place(Vec3{1200.0f - 10 * i, 1200, 60});  // splits the root
    ASSERT_FALSE(root.isLeaf());
    const struct {
        Vec3 at;
        int child;
    } cases[] = {{{0, 0, 0}, 0}, {{0.001f, 0, 0}, 1}, {{0, 0.001f, 0}, 2}, {{0, 0, 0.001f}, 4}, {{-0.001f, 0, 0}, 0}};
    for (const auto& c : cases) {
        const OctreeEntry* entry = placer.place(c.at);
        EXPECT_EQ(entry->node, root.children[c.child]) << c.at.x << " " << c.at.y << " " << c.at.z;
    }
}

// Ten entries in two clusters inside the root's child 7: the tenth splits the root, then child
// 7, leaving the clusters in two of child 7's children (leaves of 5 and 5).
const Vec3 kClusterLow{250, 250, 25};
const Vec3 kClusterHigh{750, 750, 75};

TEST(Octree, PruningEightEmptyLeavesRepeatsALevelUp) {
    OctreeNode root(kRootLo, kRootHi);
    std::vector<std::unique_ptr<OctreeEntry>> entries;
    const auto geometry = unitSquare();
    for (int i = 0; i < 10; ++i) {
        entries.push_back(std::make_unique<OctreeEntry>(&root, geometry.get()));
        entries.back()->transform = placement(i % 2 ? kClusterLow : kClusterHigh);
        entries.back()->update();
    }
    OctreeNode* child = root.children[7];
    ASSERT_NE(child, nullptr);
    ASSERT_FALSE(child->isLeaf());
    EXPECT_EQ(child->children[0]->entries.size(), 5u);
    EXPECT_EQ(child->children[7]->entries.size(), 5u);
    EXPECT_TRUE(child->children[0]->isLeaf());
    for (int i = 9; i > 0; --i) EXPECT_EQ(entries[i]->node->removeEntry(entries[i].get()), nullptr) << i;
    EXPECT_EQ(entries[0]->node->removeEntry(entries[0].get()), &root);
    EXPECT_TRUE(root.isLeaf());
    EXPECT_EQ(checkTree(root, nullptr), 0);
    geometry->referenceCount -= static_cast<int>(entries.size());
}

TEST(Octree, MovedEntriesAreRefiled) {
    OctreeNode root(kRootLo, kRootHi);
    Placer placer(&root);
    std::vector<OctreeEntry*> cluster;
    for (int i = 0; i < 10; ++i) cluster.push_back(placer.place(i % 2 ? kClusterLow : kClusterHigh));
    OctreeEntry* mover = cluster[4];
    OctreeNode* deep = mover->node;
    ASSERT_EQ(deep, root.children[7]->children[7]);

    // A small move inside the loose box stays at the node.
    mover->transform = placement(kClusterHigh + Vec3{1, 1, 0});
    mover->update();
    EXPECT_EQ(mover->node, deep);

    // Out of the node's loose box and octant, into the root's lower x half: re-filed from the
    // root, below which child 6 is a leaf it fits in.
    mover->transform = placement({-750, 750, 75});
    mover->update();
    EXPECT_EQ(mover->node, root.children[6]);
    EXPECT_EQ(checkTree(root, nullptr), 10);

    // Grown too large for any child: it climbs back to the root.
    mover->transform = placement({-750, 750, 0}, 500);
    mover->update();
    EXPECT_EQ(mover->node, &root);
    EXPECT_EQ(checkTree(root, nullptr), 10);

    // Shrunk again where it was: from the root down to child 7's child 7.
    mover->transform = placement(kClusterHigh);
    mover->update();
    EXPECT_EQ(mover->node, deep);

    // Far outside the root's box: still filed at the root, and found.
    OctreeEntry* outside = placer.place(Vec3{5000, 0, 0});
    EXPECT_EQ(outside->node, &root);
    Collider::Hit hit;
    ASSERT_TRUE(root.raycast({5000.2f, 0.1f, 10}, {0, 0, -1}, 1000000, &hit));
    EXPECT_EQ(hit.entry, outside);
    EXPECT_FLOAT_EQ(hit.distance, 10);
}

TEST(Octree, EqualDistancesGiveTheFirstMet) {
    OctreeNode root(kRootLo, kRootHi);
    Placer placer(&root);
    for (int i = 0; i < 10; ++i) placer.place(Vec3{-1200.0f + 10 * i, -1200, -60});  // splits the root
    OctreeEntry* small = placer.place(Vec3{20, 20, 0});
    ASSERT_NE(small->node, &root);
    // A square of 64 units: too large for any child, so filed at the root and met first.
    OctreeEntry* large = placer.place(Vec3{0, 0, 0}, 64);
    ASSERT_EQ(large->node, &root);
    OctreeEntry* twin = placer.place(Vec3{0, 0, 0}, 64);

    Collider::Hit hit;
    ASSERT_TRUE(root.raycast({20, 20, 10}, {0, 0, -1}, 1000000, &hit));
    EXPECT_EQ(hit.distance, 10);
    EXPECT_EQ(hit.entry, large);
    EXPECT_NE(hit.entry, twin);
}

TEST(Octree, ScaledColliderReportsWorldDistancePointAndUnitNormal) {
    OctreeNode root(kRootLo, kRootHi);
    Placer placer(&root);
    // Scale 2, a quarter turn about x (local +z faces world +y), moved to (10, 0, 0).
    OctreeEntry* entry = placer.place(Matrix34(2, 0, 0, 10, 0, 0, 2, 0, 0, -2, 0, 0));
    EXPECT_FLOAT_EQ(entry->scale, 2);
    Collider::Hit hit;
    ASSERT_TRUE(root.raycast({10.5f, 10, 0.3f}, {0, -1, 0}, 1000000, &hit));
    EXPECT_EQ(hit.entry, entry);
    EXPECT_FLOAT_EQ(hit.distance, 10);
    EXPECT_NEAR(hit.point.x, 10.5f, 1e-5f);
    EXPECT_NEAR(hit.point.y, 0, 1e-5f);
    EXPECT_NEAR(hit.point.z, 0.3f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, 0, 1e-6f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-6f);
    EXPECT_NEAR(hit.normal.z, 0, 1e-6f);
    EXPECT_TRUE(hit.triangle == 0 || hit.triangle == 1);
    // The far edge of the square is 1 unit away in world units; a ray of 9.99 stops short.
    EXPECT_FALSE(root.raycast({10.5f, 10, 0.3f}, {0, -1, 0}, 9.99f, &hit));
}

// A square stretched 4x along y reaches y = 2: rays near that end find it, at world distances.
TEST(Octree, StretchedColliderIsHitAtItsStretchedEnd) {
    OctreeNode root(kRootLo, kRootHi);
    Placer placer(&root);
    OctreeEntry* entry = placer.place(Matrix34(1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0));
    Collider::Hit hit;
    ASSERT_TRUE(root.raycast({0.1f, 1.8f, 10}, {0, 0, -1}, 1000000, &hit));
    EXPECT_EQ(hit.entry, entry);
    EXPECT_FLOAT_EQ(hit.distance, 10);
    EXPECT_NEAR(hit.point.y, 1.8f, 1e-5f);
    EXPECT_FALSE(root.raycast({0.1f, 2.2f, 10}, {0, 0, -1}, 1000000, &hit));
}

// A node turned 45 degrees about z under a parent stretched 4x along x is sheared: its columns
// are 2.9 long, yet the square's corner reaches x = 2.83 (2.12 and more from the centre along
// x). Rays near that corner find it, also once the tree has split and filed it below the root.
TEST(Octree, ShearedColliderIsHitAtItsFarCorner) {
    OctreeNode root(kRootLo, kRootHi);
    Placer placer(&root);
    for (int i = 0; i < 10; ++i) placer.place(Vec3{-1200.0f + 10 * i, -1200, -60});  // splits the root
    const float c = std::sqrt(0.5f);
    const Matrix34 turned(c, -c, 0, 0, c, c, 0, 0, 0, 0, 1, 0);
    Matrix34 sheared = multiplyMatrix34(Matrix34(4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0), turned);
    sheared.setTranslation({300, 300, 0});
    OctreeEntry* entry = placer.place(sheared);
    for (const float x : {302.5f, 297.5f}) {
        SCOPED_TRACE(x);
        Collider::Hit hit;
        ASSERT_TRUE(root.raycast({x, 300, 10}, {0, 0, -1}, 1000000, &hit));
        EXPECT_EQ(hit.entry, entry);
        EXPECT_FLOAT_EQ(hit.distance, 10);
    }
    EXPECT_FALSE(root.raycast({303, 300, 10}, {0, 0, -1}, 1000000, nullptr));
}

// A scaled collider's local hit, brought back to world units, may round up to the end of the
// ray: such a hit lies beyond the ray and is not reported.
TEST(Octree, ScaledHitsStayShortOfTheRaysEnd) {
    OctreeNode root(kRootLo, kRootHi);
    Placer placer(&root);
    for (const float scale : {2.80319452f, 5.29302645f, 3.0f, 0.7f, 9.14822388f}) {
        SCOPED_TRACE(scale);
        OctreeEntry* entry = placer.place(Vec3{0, 0, 0}, scale);
        int beyond = 0;
        for (float height = 1.0f; height < 80.0f; height += 0.0371f) {
            Collider::Hit hit;
            if (root.raycast({0.01f, 0.01f, height}, {0, 0, -1}, height, &hit) && !(hit.distance < height)) ++beyond;
        }
        EXPECT_EQ(beyond, 0);
        entry->transform = placement({500, 0, 0});
        entry->update();
    }
}

// A model may carry a stray vertex no triangle uses that is not a number, infinite, or so large
// that the vertices' sum overflows: the collider's bounding sphere is then undefined, yet its
// square is as solid as ever, to rays along an axis and slanted ones alike.
TEST(Octree, ColliderWithAnUndefinedBoundIsStillHit) {
    const float huge = 3e38f;
    const Vec3 strays[][2] = {{{NAN, 0, 0}, {0, 0, 0}},
                              {{0, 0, INFINITY}, {0, 0, 0}},
                              {{huge, huge, huge}, {huge, huge, huge}}};
    for (const auto& stray : strays) {
        SCOPED_TRACE(testing::Message() << stray[0].x << " " << stray[0].z);
        const Vec3 vertices[] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, stray[0], stray[1]};
        const std::unique_ptr<Collider::Geometry> square = buildCollider(vertices, {0, 1, 2, 0, 2, 3});
        OctreeNode root(kRootLo, kRootHi);
        OctreeEntry entry(&root, square.get());
        entry.transform = placement({0, 0, 0});
        entry.update();
        Vec3 slanted{0.3f, 0.4f, -12};
        slanted.normalize();
        for (const auto& [origin, direction] : {std::pair{Vec3{0.1f, 0.1f, 10}, Vec3{0, 0, -1}},
                                                std::pair{Vec3{0.1f, 0.1f, 0} - slanted * 20, slanted}}) {
            Collider::Hit hit;
            const bool found = root.raycast(origin, direction, 1000000, &hit);
            EXPECT_TRUE(found) << "along " << direction.x << " " << direction.y << " " << direction.z;
            if (!found) continue;
            EXPECT_EQ(hit.entry, &entry);
            EXPECT_NEAR(hit.point.x, 0.1f, 1e-5f);
            EXPECT_NEAR(hit.point.y, 0.1f, 1e-5f);
        }
        entry.remove();
    }
}

TEST(Octree, EntriesThatCannotBeInvertedAreNeverHit) {
    OctreeNode root(kRootLo, kRootHi);
    Placer placer(&root);
    placer.place(Vec3{0, 0, 0}, 0);
    placer.place(Matrix34(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0));  // flattened onto y = 0
    Collider::Hit hit;
    EXPECT_FALSE(root.raycast({0.1f, 0.1f, 10}, {0, 0, -1}, 1000000, &hit));
    EXPECT_FALSE(root.raycast({0, 0, 10}, {0, 0, -1}, 1000000, &hit));
    // Placed normally again, the same entry is hit.
    OctreeEntry* entry = placer.place(Vec3{0, 0, 0}, 0);
    entry->transform = placement({0, 0, 0});
    entry->update();
    ASSERT_TRUE(root.raycast({0.1f, 0.1f, 10}, {0, 0, -1}, 1000000, &hit));
    EXPECT_EQ(hit.entry, entry);
}

TEST(CollisionInstance, PlacesEveryColliderAtWorldTimesNodeTransform) {
    MeshSource source;
    std::mt19937 random(5);
    const int node = source.addNode(Testing::triangleSoup(30, 1, random), placement({0, 0, 1}, 2));
    source.nodes[node].velocity = {1, 0, 0};
    CollisionModel model(nullptr, &source, node);
    model.addNode(&source, node);
    ASSERT_EQ(model.colliders.size(), 2u);

    OctreeNode root(kRootLo, kRootHi);
    {
        CollisionInstance instance(&root, &model);
        EXPECT_EQ(model.referenceCount, 1);
        ASSERT_EQ(instance.entries.size(), 2u);
        EXPECT_EQ(model.colliders[0].geometry->referenceCount, 1);
        EXPECT_EQ(checkTree(root, nullptr), 0) << "nothing is filed before the first update";

        // A quarter turn about z with a translation: the order of the product shows.
        instance.world = Matrix34(0, -1, 0, 100, 1, 0, 0, 0, 0, 0, 1, 0);
        instance.time = 3;
        instance.update();
        const Matrix34 expected = multiplyMatrix34(instance.world, source.getNodeTransform(node, 3));
        for (const CollisionInstance::Item& item : instance.entries) {
            EXPECT_EQ(item.node, node);
            EXPECT_EQ(item.entry->transform, expected);
            EXPECT_EQ(item.entry->state, OctreeEntry::TransformChanged);
        }
        EXPECT_EQ(checkTree(root, nullptr), 2);
        // The node's (0, 0, 1) offset plus 3 frames at (1, 0, 0) is turned onto (100, 3, 1).
        EXPECT_EQ(expected.translation(), (Vec3{100, 3, 1}));
    }
    EXPECT_EQ(model.referenceCount, 0);
    EXPECT_EQ(model.colliders[0].geometry->referenceCount, 0);
    EXPECT_EQ(checkTree(root, nullptr), 0);
    EXPECT_TRUE(root.isLeaf());
}

// The octree's answer against every filed entry tested in turn with the same local-ray
// arithmetic.
struct ScanResult {
    bool hit = false;
    float distance = 0;
};

ScanResult linearScan(const std::vector<OctreeEntry*>& entries, const Vec3& origin, const Vec3& direction,
                      float maxDistance) {
    ScanResult result;
    float best = maxDistance;
    for (OctreeEntry* entry : entries) {
        Matrix34 inverse = entry->transform;
        if (!inverse.invert() || !(entry->scale > 0)) continue;
        Collider::Ray local{inverse.transformPoint(origin), inverse.transformVector(direction) * entry->scale,
                            best / entry->scale};
        Collider::Hit hit;
        if (entry->geometry->raycast(local, hit) && hit.distance * entry->scale < best) {
            result.hit = true;
            best = result.distance = hit.distance * entry->scale;
        }
    }
    return result;
}

Matrix34 randomPlacement(std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0, 1);
    const float a = unit(random) * 6.2831853f, b = unit(random) * 6.2831853f;
    const float scale = unit(random) < 0.3f ? 2.0f : (unit(random) < 0.03f ? 0.0f : 1.0f);
    const float reach = unit(random) < 0.1f ? 3000.0f : 1100.0f;
    const Vec3 at = Testing::randomPoint(random, reach);
    // Rotation about z by a, then about x by b.
    const Matrix34 rz(std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0);
    const Matrix34 rx(1, 0, 0, 0, 0, std::cos(b), -std::sin(b), 0, 0, std::sin(b), std::cos(b), 0);
    Matrix34 m = multiplyMatrix34(rx, rz).scaled(scale);
    m.setTranslation({at.x, at.y, at.z * 0.1f});
    return m;
}

TEST(Octree, RandomInstancesAnswerAsALinearScan) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    MeshSource source;
    source.addNode(Testing::triangleSoup(12, 5, random));
    source.addNode(Testing::heightField(10, 3, 1, random));
    source.addNode(Testing::triangleSoup(400, 20, random), placement({0, 0, 5}));
    for (auto& node : source.nodes) node.velocity = Testing::randomPoint(random, 2);
    std::vector<std::unique_ptr<CollisionModel>> models;
    for (int node = 0; node < 3; ++node) models.push_back(std::make_unique<CollisionModel>(nullptr, &source, node));

    OctreeNode root(kRootLo, kRootHi);
    std::vector<std::unique_ptr<CollisionInstance>> instances;
    int hits = 0;
    for (int step = 0; step < 600; ++step) {
        const float action = unit(random);
        if (instances.empty() || action < 0.25f) {
            instances.push_back(std::make_unique<CollisionInstance>(&root, models[step % 3].get()));
            instances.back()->world = randomPlacement(random);
            instances.back()->update();
        } else if (action < 0.35f) {
            instances.erase(instances.begin() + static_cast<int>(unit(random) * (instances.size() - 1)));
        } else {
            CollisionInstance& instance = *instances[static_cast<int>(unit(random) * (instances.size() - 1))];
            if (unit(random) < 0.5f)
                instance.world = randomPlacement(random);
            else
                instance.time += unit(random) * 20;
            instance.update();
        }
        if (step % 10 != 0) continue;

        std::vector<OctreeEntry*> filed;
        for (const auto& instance : instances)
            for (const CollisionInstance::Item& item : instance->entries) filed.push_back(item.entry);
        ASSERT_EQ(checkTree(root, nullptr), static_cast<int>(filed.size()));
        for (int r = 0; r < 40; ++r) {
            const Vec3 origin = Testing::randomPoint(random, 1500);
            const OctreeEntry* aim = filed[static_cast<int>(unit(random) * (filed.size() - 1))];
            const Aabb box = aim->worldBox();
            Vec3 direction = (box.min + box.max) * 0.5f + Testing::randomPoint(random, (box.max.x - box.min.x) * 0.3f) - origin;
            direction.normalize();
            const float maxDistance = r % 3 == 0 ? unit(random) * 3000 : 1000000.0f;
            const ScanResult expected = linearScan(filed, origin, direction, maxDistance);
            Collider::Hit hit;
            ASSERT_EQ(root.raycast(origin, direction, maxDistance, &hit), expected.hit) << "step " << step;
            if (!expected.hit) continue;
            ++hits;
            ASSERT_EQ(hit.distance, expected.distance) << "step " << step;
            ASSERT_NE(hit.entry, nullptr);
            EXPECT_NEAR(hit.normal.length(), 1.0f, 1e-5f);
        }
    }
    EXPECT_GT(hits, 150);
    instances.clear();
    EXPECT_TRUE(root.isLeaf());
    EXPECT_TRUE(root.entries.empty());
}

}  // namespace
}  // namespace Tolm
