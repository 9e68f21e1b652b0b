// The bone palette of a 64-bone skeleton, eight chains of eight bones, with a translation key
// per frame and key-reduced rotations, blended with two more times as the animation controller
// draws during a clip change. BM_GlmBonePalette does the same job written plainly with GLM:
// every bone sampled at each time, world matrices in parent order, blended, times the inverse
// bind matrix.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "scene/SimpleScene.h"

namespace {

constexpr int kBones = 64;
// With 64 bones, the roots are bones 0, 8, 16 and so on up to 56.
constexpr int kChainLength = 8;
constexpr int kFrames = 120;

// Input common to both benchmarks. rotations and rotationFrames run in parallel: entry k of one
// belongs to entry k of the other, and the frames ascend from 0 to 119.
struct BoneTracks {
    // -1 marks a root. Otherwise the parent has a lower index than its child, which both
    // benchmarks rely on when they look it up.
    int parent = -1;
    std::vector<Tolm::Vec3> translations;  // one per frame
    std::vector<Tolm::Quat> rotations;
    std::vector<std::uint16_t> rotationFrames;
    Tolm::Matrix34 inverseBind;
};

// The fixed seed gives both benchmarks equal skeletons, although each builds its own.
std::vector<BoneTracks> makeSkeleton() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<BoneTracks> bones(kBones);
    for (int i = 0; i < kBones; ++i) {
        BoneTracks& b = bones[static_cast<std::size_t>(i)];
        b.parent = i % kChainLength == 0 ? -1 : i - 1;
        for (int f = 0; f < kFrames; ++f) b.translations.push_back({value(random), value(random), 1.0f + value(random)});
        // Rotation keys lie 1 to 15 frames apart, so sampling has to search for the surrounding
        // pair.
        for (int f = 0; f < kFrames; f += 1 + static_cast<int>(random() % 15)) {
            b.rotationFrames.push_back(static_cast<std::uint16_t>(f));
            Tolm::Quat q{value(random), value(random), value(random), value(random)};
            Tolm::normalizeQuat(q);
            b.rotations.push_back(q);
        }
        // The closing key on frame 119 repeats the first rotation, so the track joins up when time
        // wraps. It also guarantees a key above a wrapped time, which sampleRotation needs.
        b.rotationFrames.push_back(kFrames - 1);
        b.rotations.push_back(b.rotations.front());
        // Identity plus noise of at most 0.1 per element; it is not derived from a bind pose.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) b.inverseBind.m[r][c] = (r == c ? 1.0f : 0.0f) + 0.1f * value(random);
    }
    return bones;
}

// Times move on every iteration so no cached transform can answer.
struct Clock {
    float t = 0.0f;
    float next() {
        // Times stay below 500. Each benchmark starts its own clock at zero, so both step through
        // the same sequence.
        t = std::fmod(t + 0.37f, 500.0f);
        return t;
    }
};

void BM_BonePalette(benchmark::State& state) {
    const std::vector<BoneTracks> tracks = makeSkeleton();
    Tolm::SimpleScene scene;
    Tolm::BoneSet skeleton;
    for (const BoneTracks& t : tracks) {
        auto* bone = scene.addNode<Tolm::SimpleScene_Internal::SimpleBone>();
        bone->setRestTransform({}, 1.0f, {});
        bone->translationKeys = t.translations;
        bone->rotationKeys = t.rotations;
        bone->rotationFrames = t.rotationFrames;
        bone->inverseBind = t.inverseBind;
        // The parent was pushed in an earlier pass, so its slot is already filled.
        if (t.parent >= 0) bone->parent = skeleton.bones[static_cast<std::size_t>(t.parent)];
        skeleton.bones.push_back(bone);
    }
    std::vector<Tolm::Matrix34> palette(kBones);
    Clock clock;
    for (auto _ : state) {
        const float t = clock.next();
        // The offsets and weights must match those in BM_GlmBonePalette, or the two would no
        // longer do the same job.
        const Tolm::BlendSource sources[2] = {{&scene, t + 5.25f, 0.3f}, {&scene, t + 11.5f, 0.5f}};
        skeleton.computePalette(t, sources, 2, palette.data());
        benchmark::DoNotOptimize(palette.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BonePalette);

glm::vec3 sampleTranslation(const BoneTracks& b, float t) {
    const float whole = std::floor(t);
    // 120 keys span 119 intervals, so the whole part wraps at 119 and i0 + 1 stays in range. Time
    // 119.25 blends keys 0 and 1 by 0.25. Times must not be negative.
    const int i0 = static_cast<int>(whole) % static_cast<int>(b.translations.size() - 1);
    const Tolm::Vec3& a = b.translations[static_cast<std::size_t>(i0)];
    const Tolm::Vec3& c = b.translations[static_cast<std::size_t>(i0) + 1];
    return glm::mix(glm::vec3(a.x, a.y, a.z), glm::vec3(c.x, c.y, c.z), t - whole);
}

glm::quat sampleRotation(const BoneTracks& b, float t) {
    const float whole = std::floor(t);
    const int last = b.rotationFrames.back();
    // Wraps like the translations but keeps the fraction: 130.5 becomes 11.5.
    const float wrapped = t - whole + static_cast<float>(static_cast<int>(whole) % last);
    // k is the first key after the wrapped time. It is at least 1 because the first key is on
    // frame 0, and it exists because the last is on frame 119.
    const auto k = static_cast<std::size_t>(
        std::upper_bound(b.rotationFrames.begin(), b.rotationFrames.end(), wrapped) - b.rotationFrames.begin());
    // Between keys on frames 10 and 14, time 11.5 gives 0.375.
    const float f = (wrapped - b.rotationFrames[k - 1]) / static_cast<float>(b.rotationFrames[k] - b.rotationFrames[k - 1]);
    const Tolm::Quat& a = b.rotations[k - 1];
    const Tolm::Quat& c = b.rotations[k];
    // This GLM constructor takes w first.
    glm::quat qa(a.w, a.x, a.y, a.z);
    glm::quat qc(c.w, c.x, c.y, c.z);
    // q and -q are the same rotation; flipping one blends along the shorter arc. The sum is then
    // normalized because a linear blend shortens it.
    if (glm::dot(qa, qc) < 0.0f) qc = -qc;
    return glm::normalize(qa * (1.0f - f) + qc * f);
}

void worldMatrices(const std::vector<BoneTracks>& bones, float t, glm::mat4* out) {
    for (std::size_t i = 0; i < bones.size(); ++i) {
        // Transposing a rotation matrix inverts it, so the bone turns opposite to GLM's own
        // reading of the quaternion.
        glm::mat4 local(glm::transpose(glm::mat3_cast(sampleRotation(bones[i], t))));
        local[3] = glm::vec4(sampleTranslation(bones[i], t), 1.0f);
        // Reads the parent's finished matrix from out, so parents must come before children.
        out[i] = bones[i].parent < 0 ? local : out[static_cast<std::size_t>(bones[i].parent)] * local;
    }
}

void BM_GlmBonePalette(benchmark::State& state) {
    const std::vector<BoneTracks> bones = makeSkeleton();
    std::vector<glm::mat4> inverseBind(kBones);
    for (int i = 0; i < kBones; ++i) {
        glm::mat4& m = inverseBind[static_cast<std::size_t>(i)];
        m = glm::mat4(1.0f);
        // GLM indexes by column first and Matrix34 by row first. The bottom row keeps the
        // identity's 0, 0, 0, 1.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) m[c][r] = bones[static_cast<std::size_t>(i)].inverseBind.m[r][c];
    }
    std::vector<glm::mat4> at(kBones), first(kBones), second(kBones), palette(kBones);
    Clock clock;
    for (auto _ : state) {
        const float t = clock.next();
        worldMatrices(bones, t, at.data());
        worldMatrices(bones, t + 5.25f, first.data());
        worldMatrices(bones, t + 11.5f, second.data());
        for (int i = 0; i < kBones; ++i) {
            const auto b = static_cast<std::size_t>(i);
            // Blending in two steps leaves final shares of 0.35, 0.15 and 0.5 for the three times.
            // The weights add up to 1, so the bottom row stays intact.
            const glm::mat4 blended = (at[b] * 0.7f + first[b] * 0.3f) * 0.5f + second[b] * 0.5f;
            palette[b] = blended * inverseBind[b];
        }
        benchmark::DoNotOptimize(palette.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlmBonePalette);

}  // namespace
