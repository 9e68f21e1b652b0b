#include "scene/SceneNodes.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "render/DeferredRelease.h"
#include "render/effects/RenderEffect.h"
#include "scene/KeySampling.h"
#include "scene/SceneResources.h"

namespace Tolm {

namespace SimpleScene_Internal {

void SimpleNode::setRestTransform(const Vec3& translation, float scale, const Quat& rotation) {
    translationKeys.assign(1, translation);
    scaleKeys.assign(1, scale);
    rotationKeys.assign(1, rotation);
    translationFrames.clear();
    scaleFrames.clear();
    rotationFrames.clear();
    forgetTransforms();
}

inline Matrix34 SimpleNode::localTransform(float time) const {
    Transform local;
    local.rotation = sampleTrack<Quat>(rotationKeys, rotationFrames, time, Quat{});
    local.scale = sampleTrack<float>(scaleKeys, scaleFrames, time, 1.0f);
    local.translation = sampleTrack<Vec3>(translationKeys, translationFrames, time, Vec3{});
    // Every rotation term is quadratic in the quaternion, so dividing the scale by its squared
    // length does what normalising it would, with one division instead of a root and four.
    const Quat& q = local.rotation;
    const float lengthSquared = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    if (lengthSquared > 1e-16f) local.scale /= lengthSquared;
    return local.toMatrix34();
}

const Matrix34* SimpleNode::cachedTransform(float time) const {
    for (int i = 0; i < cacheCount_; ++i) {
        if (cachedTimes_[i] == time) return &cachedTransforms_[i];
    }
    return nullptr;
}

void SimpleNode::remember(float time, const Matrix34& transform) {
    cachedTimes_[cacheNext_] = time;
    cachedTransforms_[cacheNext_] = transform;
    cacheNext_ = (cacheNext_ + 1) % kCacheSize;
    if (cacheCount_ < kCacheSize) ++cacheCount_;
}

// The model file decides how long a parent chain is, so the chain is walked in a loop rather
// than by recursion: up to the first ancestor that has the time cached (or the top), then down
// again, caching every node on the way as a recursive walk would.
Matrix34 SimpleNode::getTransform(float time) {
    if (const Matrix34* cached = cachedTransform(time)) return *cached;
    thread_local std::vector<SimpleNode*> uncached;
    uncached.clear();
    const Matrix34* cachedAncestor = nullptr;
    for (SimpleNode* node = this; node != nullptr && cachedAncestor == nullptr; node = node->parent) {
        uncached.push_back(node);
        if (node->parent) cachedAncestor = node->parent->cachedTransform(time);
    }
    Matrix34 result;
    bool placed = cachedAncestor != nullptr;
    if (placed) result = *cachedAncestor;
    for (auto node = uncached.rbegin(); node != uncached.rend(); ++node) {
        const Matrix34 local = (*node)->localTransform(time);
        result = placed ? multiplyMatrix34(result, local) : local;
        placed = true;
        (*node)->remember(time, result);
    }
    return result;
}

std::uint32_t SimpleNode::wholeFramePeriod(std::uint32_t limit) const {
    std::uint64_t period = 1;
    const auto cover = [&](std::uint64_t track) {
        period = period / std::gcd(period, track) * track;
        return period <= limit;
    };
    for (const SimpleNode* node = this; node != nullptr; node = node->parent) {
        if (!cover(trackPeriod(node->translationKeys.size(), node->translationFrames)) ||
            !cover(trackPeriod(node->scaleKeys.size(), node->scaleFrames)) ||
            !cover(trackPeriod(node->rotationKeys.size(), node->rotationFrames)))
            return 0;
    }
    return static_cast<std::uint32_t>(period);
}

float SimpleCamera::fieldOfView(float time) const { return samplePerFrame<float>(fovKeys, time, fovy); }

// The device thread may still be drawing a queue that lists the effect.
SimpleEffect::~SimpleEffect() { Tolm_render::deferredRelease(effect); }

Matrix34 blendedTransform(SimpleNode& node, float time, const BlendSource* sources, int count) {
    Matrix34 result = node.getTransform(time);
    for (int i = 0; i < count; ++i) {
        const float w = sources[i].weight;
        const Matrix34 other = node.getTransform(sources[i].time);
        float* r = result.data();
        const float* o = other.data();
        for (int e = 0; e < 12; ++e) r[e] = r[e] * (1.0f - w) + o[e] * w;
    }
    return result;
}

}  // namespace SimpleScene_Internal

// The same products as blendedTransform, walked over the set: a bone whose parent came before
// it in the set takes the parent's world matrices from this walk; any other parent answers
// through its own cache. The node caches are left alone, so a palette costs no cache lookups.
void BoneSet::computePalette(float time, const BlendSource* sources, int count, Matrix34* out) const {
    const std::size_t times = 1 + static_cast<std::size_t>(std::max(count, 0));
    thread_local std::vector<Matrix34> worlds;
    if (worlds.size() < bones.size() * times) worlds.resize(bones.size() * times);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const SimpleScene_Internal::SimpleBone& bone = *bones[i];
        const Matrix34* parentWorlds = nullptr;
        for (std::size_t j = i; bone.parent != nullptr && j-- > 0;) {
            if (bones[j] == bone.parent) {
                parentWorlds = &worlds[j * times];
                break;
            }
        }
        Matrix34* world = &worlds[i * times];
        for (std::size_t k = 0; k < times; ++k) {
            const float at = k == 0 ? time : sources[k - 1].time;
            const Matrix34 local = bone.localTransform(at);
            if (parentWorlds != nullptr) {
                world[k] = multiplyMatrix34(parentWorlds[k], local);
            } else if (bone.parent != nullptr) {
                world[k] = multiplyMatrix34(bone.parent->getTransform(at), local);
            } else {
                world[k] = local;
            }
        }
        Matrix34 blended = world[0];
        float* r = blended.data();
        for (std::size_t k = 1; k < times; ++k) {
            const float w = sources[k - 1].weight;
            const float* o = world[k].data();
            for (int e = 0; e < 12; ++e) r[e] = r[e] * (1.0f - w) + o[e] * w;
        }
        out[i] = multiplyMatrix34(blended, bone.inverseBind);
    }
}

Matrix34 BoneSet::boneTransform(int bone, float time, const BlendSource* sources, int count) const {
    if (bone < 0 || static_cast<std::size_t>(bone) >= bones.size()) return Matrix34();
    SimpleScene_Internal::SimpleBone* node = bones[static_cast<std::size_t>(bone)];
    return multiplyMatrix34(SimpleScene_Internal::blendedTransform(*node, time, sources, count), node->inverseBind);
}

}  // namespace Tolm
