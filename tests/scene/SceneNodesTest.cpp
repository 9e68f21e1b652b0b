#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// The period over which a node's transform repeats at whole frames: every track of the node
// and of its parents back at its start; too long a period reads as 0.
TEST(SceneNodes, WholeFramePeriodCoversTheTracksOfTheNodeAndItsParents) {
    struct Case {
        int parentKeys;  // per-frame translation keys of the parent
        std::vector<std::uint16_t> childRotationFrames;  // listed frames (empty: one rotation key)
        std::uint32_t limit;
        std::uint32_t period;
    } cases[] = {
        {1, {}, 100, 1},
        {7, {}, 100, 6},
        {1, {0, 4, 10}, 100, 10},
        {7, {0, 4, 10}, 100, 30},
        {7, {0, 4, 10}, 30, 30},
        {7, {0, 4, 10}, 29, 0},
        {65536, {0, 65534}, 0xffffffffu, 65535u * 65534u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parentKeys);
        MovingPair pair;
        pair.parent->translationKeys.clear();
        for (int k = 0; k < c.parentKeys; ++k) pair.parent->translationKeys.push_back({static_cast<float>(k), 2, 3});
        pair.parent->translationFrames.clear();
        pair.child->translationKeys.assign(1, {});
        pair.child->translationFrames.clear();
        pair.child->rotationKeys.assign(std::max<std::size_t>(c.childRotationFrames.size(), 1), {});
        pair.child->rotationFrames = c.childRotationFrames;
        EXPECT_EQ(pair.child->wholeFramePeriod(c.limit), c.period);
        // Sampled at whole frames, the child repeats after the period.
        if (c.period != 0 && c.period <= 100) {
            for (int f = 0; f < 40; ++f)
                EXPECT_EQ(pair.child->getTransform(static_cast<float>(f)).translation(),
                          pair.child->getTransform(static_cast<float>(f + static_cast<int>(c.period))).translation());
        }
    }
}
