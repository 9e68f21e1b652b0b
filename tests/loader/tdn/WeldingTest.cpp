/*
 * Compares weldVertices with a slow but obvious reference on random triangle soups. Corners are
 * drawn from a pool of random vertices so that many repeat, the soup is welded, and the result is
 * held against a std::map of key strings, which drops duplicates and sorts by itself. The
 * triangles are then followed through their new indices to the same keys. Each seed is fixed, so a
 * failure can be repeated.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "loader/tdn/Conversion3DN.h"

namespace {

using Loader::Scene3DN;

// A vertex's key as the bytes welding compares, in the order it compares them.
std::string keyBytes(const Scene3DN::VertexBuffer& vb, size_t v) {
    // std::string compares its characters as unsigned bytes, as memcmp does, so the order of these
    // keys is plain byte order. Equality is by bytes too: 0.0f and -0.0f are different keys.
    std::string key;
    const auto add = [&key, v](const auto& array) {
        // An absent attribute adds nothing, and must not be indexed.
        if (!array.empty())
            key.append(reinterpret_cast<const char*>(&array[v]), sizeof(array[v]));
    };
    add(vb.positions);
    add(vb.normals);
    add(vb.colors);
    for (const auto& a : vb.uvw)
        add(a);
    add(vb.illumination);
    add(vb.alpha);
    for (const auto& a : vb.weights)
        add(a);
    for (const auto& a : vb.bones)
        add(a);
    return key;
}

// A soup of `corners` vertices drawn from `distinct` random vertices, every array filled,
// with values that share long prefixes so the whole key decides the order.
Scene3DN randomSoup(int corners, int distinct, unsigned seed) {
    std::mt19937 random(seed);
    // Gives only 0, 0.5 or 1.
    const auto small = [&random] { return static_cast<float>(random() % 3) * 0.5f; };
    Scene3DN::VertexBuffer pool;
    pool.uvw.resize(2);
    pool.weights.resize(2);
    pool.bones.resize(2);
    for (int i = 0; i < distinct; ++i) {
        // At most 3 x 3 x 50 = 450 different positions, so in a pool of 5000 many vertices differ
        // only in later arrays.
        pool.positions.push_back({small(), small(), static_cast<float>(random() % 50)});
        // Welding that turned -0.0f into 0.0f would change the key and fail.
        pool.normals.push_back({0, 0, random() % 2 ? 1.0f : -0.0f});
        pool.colors.push_back({small(), 1, 1});
        for (auto& a : pool.uvw)
            a.push_back({small(), small(), 0});
        pool.illumination.push_back(small());
        pool.alpha.push_back(1);
        for (auto& a : pool.weights)
            a.push_back(small());
        for (auto& a : pool.bones)
            a.push_back(static_cast<int32_t>(random() % 4));
    }
    Scene3DN model;
    model.vertexBuffers.resize(1);
    model.triangleBuffers.resize(2);
    Scene3DN::VertexBuffer& vb = model.vertexBuffers[0];
    vb.uvw.resize(2);
    vb.weights.resize(2);
    vb.bones.resize(2);
    for (int c = 0; c < corners; ++c) {
        const size_t from = random() % static_cast<unsigned>(distinct);
        vb.positions.push_back(pool.positions[from]);
        vb.normals.push_back(pool.normals[from]);
        vb.colors.push_back(pool.colors[from]);
        for (size_t k = 0; k < 2; ++k) {
            vb.uvw[k].push_back(pool.uvw[k][from]);
            vb.weights[k].push_back(pool.weights[k][from]);
            vb.bones[k].push_back(pool.bones[k][from]);
        }
        vb.illumination.push_back(pool.illumination[from]);
        vb.alpha.push_back(pool.alpha[from]);
    }
    Scene3DN::TriangleBuffer& tb = model.triangleBuffers[1];
    tb.vertexBuffer = 0;
    tb.lists.resize(2);
    // Triangles alternate between the two lists and start at their last corner: c = 3 puts {5, 3,
    // 4} in list 1. The corner counts used are multiples of 3, so every vertex belongs to one
    // triangle.
    for (int c = 0; c + 2 < corners; c += 3)
        tb.lists[static_cast<size_t>(c / 3 % 2)].push_back({c + 2, c, c + 1});
    return model;
}

// Welding must agree with the plain definition: the distinct keys in byte order, and every
// corner still showing the key it showed before.
TEST(Welding, MatchesSortedDistinctKeys) {
    struct Case {
        int corners;
        int distinct;
    };
    for (const Case& c : {Case{3, 1}, Case{300, 1000}, Case{6000, 400}, Case{30000, 5000}}) {
        SCOPED_TRACE(std::to_string(c.corners) + " corners");
        const Scene3DN before = randomSoup(c.corners, c.distinct, static_cast<unsigned>(c.corners));
        Scene3DN after = before;
        Loader::weldVertices(after);

        const Scene3DN::VertexBuffer& in = before.vertexBuffers[0];
        const Scene3DN::VertexBuffer& out = after.vertexBuffers[0];
        // The expected count comes from here and not from c.distinct, because pool entries may
        // repeat or never be drawn.
        std::map<std::string, int> expected;
        for (size_t v = 0; v < in.positions.size(); ++v)
            expected.emplace(keyBytes(in, v), 0);
        ASSERT_EQ(static_cast<size_t>(out.vertexCount()), expected.size());
        size_t rank = 0;
        for (const auto& [key, unused] : expected)
            ASSERT_EQ(keyBytes(out, rank++), key) << "vertex " << rank - 1;

        // Triangles must keep their number, order and corner order, even when they collapse: the
        // 3-corner case becomes {0, 0, 0} and still counts.
        for (size_t list = 0; list < 2; ++list) {
            const auto& oldList = before.triangleBuffers[1].lists[list];
            const auto& newList = after.triangleBuffers[1].lists[list];
            ASSERT_EQ(newList.size(), oldList.size());
            for (size_t t = 0; t < oldList.size(); ++t)
                for (size_t k = 0; k < 3; ++k)
                    ASSERT_EQ(keyBytes(out, static_cast<size_t>(newList[t][k])), keyBytes(in, static_cast<size_t>(oldList[t][k])));
        }
    }
}

}  // namespace
