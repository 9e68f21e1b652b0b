// The key reducer over a 3DN model: which strategy's keys a node gets, the byte counts handed
// back through the options, and the distance-mode weights.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "loader/reduce/KeyReducer.h"
#include "loader/tdn/KeyReductionOptions.h"
#include "loader/tdn/Scene3DN.h"

namespace {

using Loader::Scene3DN;
using Frames = std::vector<std::uint16_t>;

// Node 1 under the root with one sample per frame of the given scale track and a still
// translation and rotation.
Scene3DN modelWithScaleTrack(const std::vector<float>& scale) {
    Scene3DN m;
    m.nodes.resize(2);
    m.nodes[0].children = {1};
    m.nodes[1].name = "n";
    m.nodes[1].scaleKeys = scale;
    m.nodes[1].translationKeys = {{0, 0, 0}};
    m.nodes[1].rotationKeys = {{1, 0, 0, 0}};
    return m;
}

TEST(KeyReducer, TheLargestSavingWinsAndEqualSavingsKeepTheEarlierStrategy) {
    struct Case {
        const char* name;
        std::vector<float> scale;
        bool thirdOnly;
        Frames expected;
    };
    // Greedy insertion and removal both keep six keys of the first track, recursive halving
    // seven; on the second track insertion and removal keep seven different keys each.
    const Case cases[] = {
        {"most saved", {4, 2, 0, 4, 4, 3, 3, 3, 2, 1, 0, 4}, false, {0, 2, 3, 7, 10, 11}},
        {"halving only", {4, 2, 0, 4, 4, 3, 3, 3, 2, 1, 0, 4}, true, {0, 2, 3, 6, 8, 10, 11}},
        {"tie goes to insertion", {3, 2, 2, 1, 0, 0, 0, 2, 0, 0, 1, 3}, false, {0, 4, 6, 7, 8, 9, 11}},
    };
    for (const Case& c : cases) {
        Scene3DN model = modelWithScaleTrack(c.scale);
        Tolm::KeyReducer reducer(0.5f, 0.01f, 0.01f, c.thirdOnly, true, model);
        reducer.run();
        EXPECT_EQ(model.nodes[1].scaleFrames, c.expected) << c.name;
        ASSERT_EQ(model.nodes[1].scaleKeys.size(), c.expected.size()) << c.name;
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_EQ(model.nodes[1].scaleKeys[k], c.scale[c.expected[k]]) << c.name;
        EXPECT_TRUE(model.nodes[1].translationFrames.empty());
    }
}

TEST(KeyReducer, ByteCountsBeforeAndAfterReachTheOptions) {
    // Ten frames of straight-line motion: 4 x (1 scale + 3 x 10 translation + 4 rotation)
    // bytes before; the translation becomes two keys, saving 10 x 12 - 2 x 14.
    Scene3DN model = modelWithScaleTrack({1.0f});
    model.nodes[1].translationKeys.clear();
    for (int f = 0; f < 10; ++f) model.nodes[1].translationKeys.push_back({0.5f * static_cast<float>(f), 1, 2});
    for (std::uint8_t method : {0, 1}) {
        Scene3DN copy = model;
        Loader::KeyReductionOptions options;
        options.enabled = true;
        options.method = method;
        options.toleranceX = options.toleranceY = options.toleranceZ = 0.001f;
        options.tolerance = 0.001f;
        options.flagC = 1;
        Loader::reduceKeys(copy, options);
        EXPECT_EQ(options.keyBytes, 140) << int(method);
        EXPECT_EQ(options.reducedBytes, 140 - 92) << int(method);
        EXPECT_EQ(copy.nodes[1].translationFrames, (Frames{0, 9})) << int(method);
    }
}

TEST(KeyReducer, DistanceWeightsAreInfluenceRadiusTimesWorldScale) {
    Scene3DN m;
    m.nodes.resize(4);
    m.nodes[0].children = {1, 3};
    // Node 1 shows a mesh reaching 3 from its origin and is scaled by 2; its child node 2
    // sits 4 away, scaled by 0.5, with nothing of its own (radius 1).
    m.vertexBuffers.resize(1);
    m.vertexBuffers[0].positions = {{1, 0, 0}, {0, -3, 0}, {0, 1, 1}};
    m.triangleBuffers.resize(2);
    m.triangleBuffers[1].vertexBuffer = 0;
    m.meshes.resize(2);
    m.meshes[1].triangleBuffer = 1;
    m.nodes[1].mesh = 1;
    m.nodes[1].children = {2};
    m.nodes[1].scaleKeys = {2, 2};
    m.nodes[2].parent = 1;
    m.nodes[2].translationKeys = {{4, 0, 0}, {0, 6, 0}};
    m.nodes[2].scaleKeys = {0.5f};
    // Node 3 is a camera of 90 degrees: it reaches 50 / tan(45 degrees).
    m.cameras.resize(2);
    m.cameras[1].fovDegrees = {90};
    m.nodes[3].camera = 1;

    Tolm::KeyReducer reducer(1.0f, false, true, m);
    const Tolm::KeyWeights& w = reducer.weights();
    ASSERT_EQ(w.size(), 4u);
    ASSERT_EQ(w[1].size(), 2u);
    EXPECT_FLOAT_EQ(w[2][0], 1.0f);          // radius 1 x world scale 2 x 0.5
    EXPECT_FLOAT_EQ(w[1][0], 4.5f * 2.0f);   // max(3, 4 + 1 x 0.5) x 2
    EXPECT_FLOAT_EQ(w[1][1], 6.5f * 2.0f);   // max(3, 6 + 1 x 0.5) x 2
    EXPECT_NEAR(w[3][0], 50.0f, 1e-3);
    // The root reaches as far as its farthest child: the camera, not node 1 (4.5 x 2).
    EXPECT_NEAR(w[0][0], 50.0f, 1e-3);
}

}  // namespace
