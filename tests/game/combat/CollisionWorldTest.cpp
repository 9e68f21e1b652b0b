/*
 * Exercises CollisionWorld with rays against level geometry and enemy hit zones. Zones are
 * registered per enemy type, then each enemy gets a collider that is moved to its matrix and
 * frame, and a ray reports the nearest surface with its distance, material and owner. The tests
 * register the zones before adding a collider, because the collider's instances come from the
 * zones of its type. Most expected distances are simply 50 minus the height of the surface, as the
 * helper ray starts at z 50 and points down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CombatFixtures.h"
#include "game/combat/CollisionWorld.h"

namespace {

using CombatTest::LoadedModel;
using Tolm::Vec3;

// Only the translation is set, so boxes keep the axes and sizes of the model.
Tolm::Matrix34 at(float x, float y, float z) {
    Tolm::Matrix34 m;
    m.setTranslation({x, y, z});
    return m;
}

// Members are destroyed in reverse order, so the world goes before the models whose objects it was
// given pointers to, and the renderer outlives both.
class CollisionWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works with a model
        // that did not load or with node numbers looked up in it.
        ASSERT_TRUE(enemy.object.isReady());
        ASSERT_TRUE(ground.object.isReady());
        body = enemy.object.findNode("body");
        head = enemy.object.findNode("head");
    }

    // The enemy type 0 with its body (material 1) and head (no material) zones.
    void addEnemyZones(int type = 0) {
        world.addHitZone(type, &enemy.object, body, 0, 1, "body");
        world.addHitZone(type, &enemy.object, head, 0, -1, "head");
    }

    // The enemy at (x, 0, 0), frame 0.
    EnemyCollider* placeEnemy(float x, int type = 0) {
        // A new collider has no place until it is updated, and this first update already counts as
        // one move. The world owns the collider; the returned pointer is for comparing and for
        // further updates.
        EnemyCollider* collider = world.addEnemyCollider(type);
        world.updateEnemyCollider(type, at(x, 0, 0), 0.0f, collider);
        return collider;
    }

    // A ray straight down onto (x, y) from z = 50.
    RayResult down(float x, float y, Vec3* point = nullptr) {
        RayResult result;
        const Vec3 hit = world.rayQuery({x, y, 50.0f}, {0, 0, -1}, result);
        // On a miss the point is written too, as the zero vector rayQuery returns.
        if (point) *point = hit;
        return result;
    }

    Tolm_render::NullRender render;
    LoadedModel enemy{CombatTest::enemyModel()};
    // 100 units in 10 cells gives quads 10 wide from -50 to 50, which is where the corner
    // tolerance of 10 in the first test comes from.
    LoadedModel ground{CombatTest::groundModel(100.0f, 10)};
    CollisionWorld world;
    int body = -1;
    int head = -1;
};

TEST_F(CollisionWorldTest, RaysReportKindMaterialCornersAndOwner) {
    const int groundNode = ground.object.findNode("ground_Colid(concrete)");
    world.addLevelGroup(&ground.object, groundNode, 7, 0, false);
    addEnemyZones();
    // The enemy stands at x 10 so that the level ray at x -20 passes clear of it.
    EnemyCollider* enemyCollider = placeEnemy(10.0f);

    Vec3 point;
    RayResult level = down(-20.0f, 3.0f, &point);
    EXPECT_FLOAT_EQ(level.distance, 50.0f);
    EXPECT_EQ(level.material, 0);
    ASSERT_NE(level.owner.zone, nullptr);
    EXPECT_EQ(level.owner.zone->hitKind, kHitStatic);
    EXPECT_EQ(level.owner.zone->colliderNameId, 7);
    EXPECT_EQ(level.owner.enemyCollider, nullptr);
    EXPECT_NEAR(point.x, -20.0f, 1e-4f);
    EXPECT_NEAR(point.z, 0.0f, 1e-4f);
    // The triangle's corners are in world space, on the ground and around the point.
    for (const Vec3& c : {level.corner0, level.corner1, level.corner2}) {
        EXPECT_NEAR(c.z, 0.0f, 1e-4f);
        EXPECT_LE(std::fabs(c.x - point.x), 10.0f + 1e-3f);
    }

    // The head (top face at z 2.75) of the enemy at x 10; it names no material.
    RayResult headHit = down(10.0f, 0.0f);
    // The head box is centred at z 2.5 with half-size 0.25, so its top is at 2.75 and the ray
    // travels 47.25.
    EXPECT_NEAR(headHit.distance, 50.0f - 2.75f, 1e-4f);
    EXPECT_EQ(headHit.material, -1);
    ASSERT_NE(headHit.owner.zone, nullptr);
    EXPECT_EQ(headHit.owner.zone->hitKind, kHitEnemy);
    EXPECT_EQ(headHit.owner.zone->name, "head");
    EXPECT_EQ(headHit.owner.enemyCollider, enemyCollider);

    // Beside the head, the body's top face at z 1.5.
    RayResult bodyHit = down(10.4f, 0.0f);
    EXPECT_NEAR(bodyHit.distance, 48.5f, 1e-4f);
    EXPECT_EQ(bodyHit.material, 1);
    EXPECT_EQ(bodyHit.owner.zone->name, "body");
}

TEST_F(CollisionWorldTest, MovingLevelNodesReportKindOne) {
    // The last argument marks the group as moving; it is what turns the reported kind from
    // kHitStatic into kHitMoving.
    world.addLevelGroup(&ground.object, ground.object.findNode("ground_Colid(concrete)"), 0, 0, true);
    EXPECT_EQ(down(0, 0).owner.zone->hitKind, kHitMoving);
}

TEST_F(CollisionWorldTest, BadRaysAndMissesLeaveTheOutputs) {
    addEnemyZones();
    placeEnemy(0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vec3 origin, direction;
        bool asksOctree;
    };
    // A ray with a NaN is turned away before the octree is asked, so the query count stays put; an
    // ordinary miss costs one query.
    const Case cases[] = {
        {"NaN origin", {nan, 0, 50}, {0, 0, -1}, false},
        {"NaN direction", {0, 0, 50}, {0, nan, -1}, false},
        {"miss", {500, 500, 50}, {0, 0, -1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RayResult result;
        // The marker zone and the 42 are values the world never hands out here, so a write to
        // owner or material on a failed ray would show.
        CollisionZone marker;
        result.owner.zone = &marker;
        result.material = 42;
        const int64_t before = world.octreeQueries();
        const Vec3 point = world.rayQuery(c.origin, c.direction, result);
        EXPECT_EQ(result.distance, -1.0f);
        EXPECT_EQ(result.owner.zone, &marker);
        EXPECT_EQ(result.material, 42);
        EXPECT_EQ(point.x, 0.0f);
        EXPECT_EQ(point.z, 0.0f);
        EXPECT_EQ(world.octreeQueries() - before, c.asksOctree ? 1 : 0);
    }
}

TEST_F(CollisionWorldTest, LodObjectsOfOneNodeShareAGroup) {
    const int node = ground.object.findNode("ground_Colid(concrete)");
    // The same plane is added at z 0 and z 20. From z 50 the upper one is met after 30; a ray
    // starting at z 10, between the two, meets the lower one after 10. Both hits must name the
    // very same zone.
    world.addLodCollider(&ground.object, node, at(0, 0, 0), 3, 0);
    world.addLodCollider(&ground.object, node, at(0, 0, 20), 3, 0);
    const RayResult upper = down(0, 0);
    EXPECT_FLOAT_EQ(upper.distance, 30.0f);
    RayResult lower;
    world.rayQuery({0, 0, 10}, {0, 0, -1}, lower);
    EXPECT_FLOAT_EQ(lower.distance, 10.0f);
    EXPECT_EQ(upper.owner.zone, lower.owner.zone);
    EXPECT_EQ(upper.owner.zone->hitKind, kHitStatic);
}

TEST_F(CollisionWorldTest, RemovingAColliderSwapsInTheLast) {
    addEnemyZones();
    EnemyCollider* first = placeEnemy(0.0f);
    EnemyCollider* second = placeEnemy(10.0f);
    EnemyCollider* third = placeEnemy(20.0f);
    // The last collider takes the freed slot, so first, second, third becomes third, second. Code
    // that keeps a position in this list instead of a pointer would find another enemy there after
    // a removal.
    ASSERT_TRUE(world.removeEnemyCollider(0, first));
    const auto& list = world.colliders(0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].get(), third);
    EXPECT_EQ(list[1].get(), second);
    EXPECT_EQ(down(0, 0).distance, -1.0f);
    EXPECT_EQ(down(20, 0).owner.enemyCollider, third);
    // Removal reports false for a collider no longer in the list and for a type that was never
    // registered.
    EXPECT_FALSE(world.removeEnemyCollider(0, first));
    EXPECT_FALSE(world.removeEnemyCollider(5, second));
}

TEST_F(CollisionWorldTest, ZoneOffOpensThatZoneOfOneEnemyOnly) {
    addEnemyZones();
    EnemyCollider* a = placeEnemy(0.0f);
    EnemyCollider* b = placeEnemy(10.0f);
    // The zone is taken out of this collider alone, not out of the type. The ray then goes on
    // through the head to the body's top at z 1.5, while the other enemy still stops it at the
    // head.
    a->removeZone("head");
    EXPECT_EQ(down(0, 0).owner.zone->name, "body");
    EXPECT_NEAR(down(0, 0).distance, 48.5f, 1e-4f);
    EXPECT_EQ(down(10, 0).owner.zone->name, "head");
    EXPECT_EQ(down(10, 0).owner.enemyCollider, b);
    // Moving a collider with a switched-off zone keeps it off.
    world.updateEnemyCollider(0, at(30, 0, 0), 0.0f, a);
    EXPECT_EQ(down(30, 0).owner.zone->name, "body");
}

TEST_F(CollisionWorldTest, CollidersMoveOnlyWhenMatrixOrFrameChange) {
    addEnemyZones();
    EnemyCollider* collider = placeEnemy(0.0f);
    EXPECT_EQ(collider->moves, 1);
    // An update with the same matrix and frame is skipped. A change of either one alone is enough
    // to move the collider, as the next two updates show.
    world.updateEnemyCollider(0, at(0, 0, 0), 0.0f, collider);
    EXPECT_EQ(collider->moves, 1);
    world.updateEnemyCollider(0, at(0, 0, 0), 1.0f, collider);
    EXPECT_EQ(collider->moves, 2);
    world.updateEnemyCollider(0, at(0, 0.5f, 0), 1.0f, collider);
    EXPECT_EQ(collider->moves, 3);
}

TEST_F(CollisionWorldTest, CollidersBeyondTheRootBoundsAreHit) {
    addEnemyZones();
    // An enemy this far out must still be found, at the same 47.25 above its head as one near the
    // origin.
    placeEnemy(5000.0f);
    const RayResult result = down(5000.0f, 0.0f);
    EXPECT_NEAR(result.distance, 47.25f, 1e-3f);
    EXPECT_EQ(result.owner.zone->name, "head");
}

TEST_F(CollisionWorldTest, ZoneMultipliersAndRepeatedZones) {
    CollisionZone* zone = world.addHitZone(0, &enemy.object, body, 0, 1, "body");
    // The object and node are already a zone of type 0, so the existing zone comes back even
    // though the material and name differ.
    EXPECT_EQ(world.addHitZone(0, &enemy.object, body, 5, 2, "other"), zone);
    world.setZoneMultiplier(0, body, 2.5f);
    // Type 3 does not exist yet; the call must neither fail nor touch the zone of type 0.
    world.setZoneMultiplier(3, body, 9.0f);
    EXPECT_EQ(zone->damageMultiplier, 2.5f);
    // A type index past the end grows the list with empty groups.
    world.addHitZone(3, &enemy.object, head, 0, 1, "head");
    // Type 2 exists only because type 3 was added, so its collider has no instances, while type 3
    // has one for its single zone.
    EXPECT_EQ(world.addEnemyCollider(2)->instances.size(), 0u);
    EXPECT_EQ(world.addEnemyCollider(3)->instances.size(), 1u);
}

TEST_F(CollisionWorldTest, ClearEmptiesTheWorldAndPrintsTwoZeros) {
    const struct {
        const char* name;
        bool filled;
    } cases[] = {{"empty", false}, {"filled", true}};
    // Both cases run on the same world, so the filled one also shows that a cleared world can be
    // filled again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.filled) {
            world.addLevelGroup(&ground.object, ground.object.findNode("ground_Colid(concrete)"), 0, 0, false);
            addEnemyZones();
            placeEnemy(0.0f);
        }
        testing::internal::CaptureStdout();
        world.clear();
        // The printed text is compared whole, so any change to its wording or line breaks fails
        // here.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "\ntyle zajmowaly kolizje: 0, a tyle zwrocono pamieci po kolizjach: 0");
        EXPECT_TRUE(world.root().entries.empty());
        EXPECT_TRUE(world.root().isLeaf());
        EXPECT_EQ(down(0, 0).distance, -1.0f);
        EXPECT_TRUE(world.colliders(0).empty());
    }
}

TEST_F(CollisionWorldTest, AnimateFollowsLevelTimeUpToTheLastFrame) {
    // A lift: a box that rises 0.1 per frame over 31 frames at 30 fps.
    Loader::Scene3DN scene;
    scene.fps = 30.0f;
    scene.frames = 31.0f;
    scene.layerNames = {"world"};
    const int node = CombatTest::addBoxNode(scene, "lift_mColid(concrete)", 0, {0, 0, 0}, 0.5f);
    auto& matrices = scene.nodes[static_cast<size_t>(node)].matrices;
    // addBoxNode leaves a single placement matrix; it is replaced by one matrix per frame, with
    // the height in the fourth row. This has to be finished before LoadedModel is built, since its
    // constructor writes the scene out.
    matrices.clear();
    for (int f = 0; f < 31; ++f) {
        Tolm::Matrix44 m;
        m.m[3][2] = 0.1f * static_cast<float>(f);
        matrices.push_back(m);
    }
    LoadedModel lift(scene);
    ASSERT_TRUE(lift.object.isReady());
    world.addLevelGroup(&lift.object, lift.object.findNode("lift_mColid(concrete)"), 0, 0, true);
    EXPECT_NEAR(down(0, 0).distance, 49.5f, 1e-4f);
    world.animate(0.5f);  // frame 15
    // Half a second at 30 fps is frame 15, a rise of 1.5. The box top goes from 0.5 to 2.0, and
    // the distance from 49.5 to 48.
    EXPECT_NEAR(down(0, 0).distance, 48.0f, 1e-3f);
    // Past the end the time holds at the frame count, wherever the model's loop puts that.
    world.animate(31.0f / 30.0f);
    const float atEnd = down(0, 0).distance;
    // Going back to the middle first makes sure the call with 10 seconds really moves the lift to
    // its end, rather than leaving it where it already was.
    world.animate(0.5f);
    world.animate(10.0f);
    EXPECT_EQ(down(0, 0).distance, atEnd);
    EXPECT_EQ(down(0, 0).owner.zone->hitKind, kHitMoving);
}

}  // namespace
