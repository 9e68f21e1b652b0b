/*
 * Compares bone palettes with a slow, plain calculation in GLM over random skeletons. The
 * reference samples a bone's three tracks, builds its local matrix, multiplies up the parent
 * chain, blends the results for the other times and applies the inverse bind matrix last. The
 * palette is checked against it within a tolerance, and the result for a single bone is then
 * checked against the palette exactly. A second test covers bone indices outside the set.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <random>
#include <vector>

#include "scene/SimpleScene.h"

namespace {

using Tolm::SimpleScene_Internal::SimpleBone;

// Plain reference sampling: linear search over the listed frames.
template <typename Key>
Key referenceSample(const std::vector<Key>& keys, const std::vector<std::uint16_t>& frames, float t,
                    Key (*mix)(const Key&, const Key&, float)) {
    // Negative times count as 0. The track must hold at least one key, and a single key is the
    // answer at every time.
    t = std::max(t, 0.0f);
    if (keys.size() == 1) return keys[0];
    if (frames.empty()) {
        // With one key per frame, n keys span n - 1 frames and the last key closes the loop. Five
        // keys at 4.25 give 4 % 4 = 0, so keys 0 and 1 are mixed at 0.25.
        const int whole = static_cast<int>(t);
        const int i0 = whole % static_cast<int>(keys.size() - 1);
        return mix(keys[static_cast<std::size_t>(i0)], keys[static_cast<std::size_t>(i0) + 1], t - static_cast<float>(whole));
    }
    const int last = frames.back();
    // Only the whole part is wrapped, which keeps the fraction as it was. For frames 0, 10, 40 at
    // 45.5, 45 % 40 = 5 gives 5.5, between keys 0 and 1 at 0.55.
    const int whole = static_cast<int>(t);
    const float wrapped = t - static_cast<float>(whole) + static_cast<float>(whole % last);
    // The search needs frames that start at 0 and rise: wrapped stays below the last frame, so the
    // loop stops before the end of the list, and the division below is by a gap above zero.
    std::size_t k = 1;
    while (frames[k] <= wrapped) ++k;
    const float f = (wrapped - frames[k - 1]) / static_cast<float>(frames[k] - frames[k - 1]);
    return mix(keys[k - 1], keys[k], f);
}

glm::vec3 toGlm(const Tolm::Vec3& v) { return {v.x, v.y, v.z}; }

Tolm::Vec3 mixVec(const Tolm::Vec3& a, const Tolm::Vec3& b, float f) {
    const glm::vec3 m = glm::mix(toGlm(a), toGlm(b), f);
    return {m.x, m.y, m.z};
}
// The floats are taken by reference to match the function type that referenceSample expects for
// its mix argument.
float mixFloat(const float& a, const float& b, float f) { return glm::mix(a, b, f); }
// The vectors hold w first, so m.x is the w of the result. The mix is left at whatever length it
// has; referenceLocal normalizes it.
Tolm::Quat mixQuat(const Tolm::Quat& a, const Tolm::Quat& b, float f) {
    const glm::vec4 va(a.w, a.x, a.y, a.z);
    glm::vec4 vb(b.w, b.x, b.y, b.z);
    // A negative dot product means the two lie on opposite sides, although -b is the same rotation
    // as b. Flipping b makes the mix take the shorter way.
    if (glm::dot(va, vb) < 0.0f) vb = -vb;
    const glm::vec4 m = glm::mix(va, vb, f);
    return {m.x, m.y, m.z, m.w};
}

// The engine's matrices hold the transpose of GLM's quaternion rotation.
glm::mat4 referenceLocal(const SimpleBone& bone, float t) {
    const Tolm::Vec3 tr = referenceSample(bone.translationKeys, bone.translationFrames, t, mixVec);
    const float s = referenceSample(bone.scaleKeys, bone.scaleFrames, t, mixFloat);
    const Tolm::Quat q = referenceSample(bone.rotationKeys, bone.rotationFrames, t, mixQuat);
    const glm::mat3 rotation = glm::transpose(glm::mat3_cast(glm::normalize(glm::quat(q.w, q.x, q.y, q.z))));
    // Widening to 4x4 fills the rest from the identity, after which the fourth column takes the
    // translation, unaffected by the scale.
    glm::mat4 m(rotation * s);
    m[3] = glm::vec4(toGlm(tr), 1.0f);
    return m;
}

// The engine's matrix is indexed by row and then column, GLM's by column and then row, hence the
// swapped indices. The last row stays 0, 0, 0, 1 from the identity.
glm::mat4 toGlm(const Tolm::Matrix34& m) {
    glm::mat4 g(1.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) g[c][r] = m.m[r][c];
    return g;
}

struct RandomSkeleton {
    Tolm::SimpleScene scene;
    Tolm::BoneSet bones;
    std::vector<int> parents;
};

void fillRandomTracks(SimpleBone& bone, std::mt19937& random) {
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::uniform_int_distribution<int> count(1, 6);
    // An empty list means one key per frame, so about half of the longer tracks use each form.
    // Listed frames start at 0 and rise by 1 to 9, as referenceSample requires.
    auto frames = [&](std::size_t n) {
        std::vector<std::uint16_t> listed;
        if (n < 2 || random() % 2 == 0) return listed;
        listed.push_back(0);
        for (std::size_t i = 1; i < n; ++i) listed.push_back(static_cast<std::uint16_t>(listed.back() + 1 + random() % 9));
        return listed;
    };
    bone.translationKeys.resize(static_cast<std::size_t>(count(random)));
    for (Tolm::Vec3& k : bone.translationKeys) k = {value(random), value(random), value(random)};
    bone.translationFrames = frames(bone.translationKeys.size());
    bone.scaleKeys.resize(static_cast<std::size_t>(count(random)));
    // Scales lie between 0.5 and 2.5, so a bone does not collapse to a point.
    for (float& k : bone.scaleKeys) k = 0.5f + std::fabs(value(random));
    bone.scaleFrames = frames(bone.scaleKeys.size());
    bone.rotationKeys.resize(static_cast<std::size_t>(count(random)));
    // These quaternions are not of unit length, so the result depends on normalizing after the
    // mix, as the reference does.
    for (Tolm::Quat& k : bone.rotationKeys) k = {value(random), value(random), value(random), value(random)};
    bone.rotationFrames = frames(bone.rotationKeys.size());
    // This need not be the inverse of anything; the palette just multiplies by it, so random
    // values test that step as well.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) bone.inverseBind.m[r][c] = value(random);
}

TEST(BonePalette, MatchesAGlmReferenceForRandomSkeletons) {
    // The fixed seed makes the engine deliver the same numbers on every run, so a failing round
    // can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round) {
        RandomSkeleton skeleton;
        const int boneCount = 1 + static_cast<int>(random() % 20);
        std::vector<SimpleBone*> nodes;
        for (int i = 0; i < boneCount; ++i) {
            SimpleBone* bone = skeleton.scene.addNode<SimpleBone>();
            fillRandomTracks(*bone, random);
            // The parent is -1 or an earlier node: for i = 3 the range is -1 to 2. This rules out
            // cycles and allows several roots.
            const int parent = i == 0 ? -1 : static_cast<int>(random() % static_cast<unsigned>(i + 1)) - 1;
            bone->parent = parent < 0 ? nullptr : nodes[static_cast<std::size_t>(parent)];
            skeleton.parents.push_back(parent);
            nodes.push_back(bone);
        }
        // The palette's bone order need not be the node order, and the root may hang from a
        // bone the set does not hold.
        skeleton.bones.bones = nodes;
        if (random() % 2 == 0) {
            SimpleBone* outside = skeleton.scene.addNode<SimpleBone>();
            fillRandomTracks(*outside, random);
            nodes[0]->parent = outside;
        }
        // Only the set's own list is shuffled, after the parents have been linked through nodes.
        std::shuffle(skeleton.bones.bones.begin(), skeleton.bones.bones.end(), random);

        // Listed frames end at 45 at most, five gaps of up to 9, so many of these times wrap round
        // the tracks.
        std::uniform_real_distribution<float> time(0.0f, 120.0f);
        std::uniform_real_distribution<float> weight(0.0f, 1.0f);
        for (int draw = 0; draw < 5; ++draw) {
            const float t = time(random);
            // The null first member means that the set's own tracks are sampled at the source's
            // time, which is how the reference treats it.
            Tolm::BlendSource sources[2] = {{nullptr, time(random), weight(random)}, {nullptr, time(random), weight(random)}};
            const int sourceCount = static_cast<int>(random() % 3);
            std::vector<Tolm::Matrix34> palette(skeleton.bones.bones.size());
            skeleton.bones.computePalette(t, sources, sourceCount, palette.data());

            // Each parent is multiplied on the left, up to a bone without one, including a parent
            // outside the set. The cast holds because every node in these chains was added as a
            // SimpleBone.
            auto world = [&](const SimpleBone* bone, float at) {
                glm::mat4 m = referenceLocal(*bone, at);
                for (const Tolm::SimpleScene_Internal::SimpleNode* p = bone->parent; p; p = p->parent)
                    m = referenceLocal(static_cast<const SimpleBone&>(*p), at) * m;
                return m;
            };
            for (std::size_t i = 0; i < palette.size(); ++i) {
                const SimpleBone* bone = skeleton.bones.bones[i];
                glm::mat4 blended = world(bone, t);
                // Sources are laid over the result so far, in order. With two weights of 0.5 the
                // base keeps 0.25, the first source 0.25 and the second 0.5, so swapping sources
                // changes the result.
                for (int s = 0; s < sourceCount; ++s) {
                    blended = blended * (1.0f - sources[s].weight) + world(bone, sources[s].time) * sources[s].weight;
                }
                const glm::mat4 expected = blended * toGlm(bone->inverseBind);
                const glm::mat4 actual = toGlm(palette[i]);
                // Chained scales can make the matrices large and rounding errors grow with them,
                // so the tolerance grows too.
                const float scale = 1.0f + glm::length(expected[0]) + glm::length(expected[3]);
                for (int c = 0; c < 4; ++c)
                    for (int r = 0; r < 3; ++r)
                        ASSERT_NEAR(actual[c][r], expected[c][r], 1e-5f * scale)
                            << "round " << round << " bone " << i << " element " << r << "," << c;
            }
            // One bone at a time goes through the node caches; it must give the same bits.
            for (std::size_t i = 0; i < palette.size(); ++i) {
                EXPECT_EQ(skeleton.bones.boneTransform(static_cast<int>(i), t, sources, sourceCount), palette[i])
                    << "round " << round << " bone " << i;
            }
        }
        skeleton.scene.destroy();
    }
}

TEST(BonePalette, BoneOutsideTheSetGivesTheIdentity) {
    Tolm::SimpleScene scene;
    Tolm::BoneSet set;
    set.bones.push_back(scene.addNode<SimpleBone>());
    // The rest position differs from the identity, so the last check shows that index 0 really
    // reads the bone. It also passes null sources with a count of 0.
    set.bones[0]->setRestTransform({1, 2, 3}, 1.0f, {});
    EXPECT_EQ(set.boneTransform(1, 0.0f, nullptr, 0), Tolm::Matrix34());
    EXPECT_EQ(set.boneTransform(-1, 0.0f, nullptr, 0), Tolm::Matrix34());
    EXPECT_EQ(set.boneTransform(0, 0.0f, nullptr, 0).translation(), (Tolm::Vec3{1, 2, 3}));
}

}  // namespace
