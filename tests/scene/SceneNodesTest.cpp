#include <gtest/gtest.h>

#include "scene/SimpleScene.h"

namespace {

using Tolm::SimpleScene_Internal::SimpleNode;

// A node moving along x by one unit per frame, with a child moving along y by two.
struct MovingPair {
    Tolm::SimpleScene scene;
    SimpleNode* parent = scene.addNode<SimpleNode>();
    SimpleNode* child = scene.addNode<SimpleNode>();

    MovingPair() {
        parent->setRestTransform({}, 1.0f, {});
        parent->translationKeys = {{0, 0, 0}, {10, 0, 0}};
        parent->translationFrames = {0, 10};
        child->setRestTransform({}, 1.0f, {});
        child->translationKeys = {{0, 0, 0}, {0, 20, 0}};
        child->translationFrames = {0, 10};
        child->parent = parent;
    }
};

TEST(SceneNodes, ChildAskedAtANewTimeRecomputesItsParent) {
    MovingPair pair;
    EXPECT_EQ(pair.parent->getTransform(2.0f).translation(), (Tolm::Vec3{2, 0, 0}));
    EXPECT_EQ(pair.child->getTransform(3.0f).translation(), (Tolm::Vec3{3, 6, 0}));
    EXPECT_EQ(pair.parent->getTransform(3.0f).translation(), (Tolm::Vec3{3, 0, 0}));
    // Times asked before still answer from the cache with the right values.
    EXPECT_EQ(pair.parent->getTransform(2.0f).translation(), (Tolm::Vec3{2, 0, 0}));
    EXPECT_EQ(pair.child->getTransform(2.0f).translation(), (Tolm::Vec3{2, 4, 0}));
}

TEST(SceneNodes, ChangedTracksAreNotAnsweredFromTheCache) {
    MovingPair pair;
    EXPECT_EQ(pair.parent->getTransform(5.0f).translation(), (Tolm::Vec3{5, 0, 0}));
    pair.parent->setRestTransform({7, 7, 7}, 1.0f, {});
    EXPECT_EQ(pair.parent->getTransform(5.0f).translation(), (Tolm::Vec3{7, 7, 7}));
}

TEST(SceneNodes, BlendingMixesTheSourcesInOrder) {
    MovingPair pair;
    const Tolm::BlendSource sources[2] = {{nullptr, 4.0f, 0.5f}, {nullptr, 8.0f, 0.25f}};
    // ((2 x 0.5 + 4 x 0.5) x 0.75 + 8 x 0.25) = 4.25
    const Tolm::Matrix34 m = Tolm::SimpleScene_Internal::blendedTransform(*pair.parent, 2.0f, sources, 2);
    EXPECT_FLOAT_EQ(m.translation().x, 4.25f);
    EXPECT_FLOAT_EQ(m.m[0][0], 1.0f);
}

}  // namespace
