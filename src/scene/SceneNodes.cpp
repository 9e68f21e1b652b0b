#include "scene/SceneNodes.h"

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
    normalizeQuat(local.rotation);
    return local.toMatrix34();
}

Matrix34 SimpleNode::getTransform(float time) {
    for (int i = 0; i < cacheCount_; ++i) {
        if (cachedTimes_[i] == time) return cachedTransforms_[i];
    }
    Matrix34 result = localTransform(time);
    if (parent) result = multiplyMatrix34(parent->getTransform(time), result);
    cachedTimes_[cacheNext_] = time;
    cachedTransforms_[cacheNext_] = result;
    cacheNext_ = (cacheNext_ + 1) % kCacheSize;
    if (cacheCount_ < kCacheSize) ++cacheCount_;
    return result;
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

void BoneSet::computePalette(float time, const BlendSource* sources, int count, Matrix34* out) const {
    for (std::size_t i = 0; i < bones.size(); ++i) {
        out[i] = multiplyMatrix34(SimpleScene_Internal::blendedTransform(*bones[i], time, sources, count),
                                  bones[i]->inverseBind);
    }
}

Matrix34 BoneSet::boneTransform(int bone, float time, const BlendSource* sources, int count) const {
    if (bone < 0 || static_cast<std::size_t>(bone) >= bones.size()) return Matrix34();
    SimpleScene_Internal::SimpleBone* node = bones[static_cast<std::size_t>(bone)];
    return multiplyMatrix34(SimpleScene_Internal::blendedTransform(*node, time, sources, count), node->inverseBind);
}

}  // namespace Tolm
