#pragma once
// The nodes of a loaded model. Every node carries its rest transform as the first key of its
// translation, scale and rotation tracks, and caches its transform for the last few times it
// was asked for, so a blended draw does not recompute whole parent chains.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Transform.h"
#include "engine/math/Vector.h"
#include "loader/LightDesc.h"
#include "scene/SceneElement.h"

namespace Tolm_render {
class RenderEffect;
}

namespace Tolm {

class SimpleScene;
struct BoneSet;
struct SceneMaterial;
struct SceneMesh;

// One more time of the same animation mixed into a draw.
struct BlendSource {
    SimpleScene* scene = nullptr;
    float time = 0.0f;
    float weight = 0.0f;
};

namespace SimpleScene_Internal {

enum NodeType : int { kObjectNode = 1, kCameraNode = 2, kPlainNode = 3, kLightNode = 4, kEffectNode = 5, kBoneNode = 6 };

class SimpleNode : public SceneElement {
public:
    static constexpr SceneElementKind kElementKind = SceneElementKind::Node;

    SimpleNode() : SceneElement(kElementKind) {}
    virtual ~SimpleNode() = default;
    SimpleNode(const SimpleNode&) = delete;
    SimpleNode& operator=(const SimpleNode&) = delete;
    virtual int getType() const { return kPlainNode; }

    // The node's transform in the scene's space at a time in frames.
    Matrix34 getTransform(float time);
    // Sets the rest transform as the one key of each track.
    void setRestTransform(const Vec3& translation, float scale, const Quat& rotation);
    // The number of whole frames after which every track of the node and of its parents is
    // back where it started, so that the transform at whole frames repeats with it; 0 when
    // that is more than limit.
    std::uint32_t wholeFramePeriod(std::uint32_t limit) const;
    // Drops the cached transforms (after the tracks change).
    void forgetTransforms() { cacheCount_ = 0; }
    // The node's own transform (its tracks alone) at time. Inline into the transform walks: a
    // call here costs as much as the sampling.
    [[gnu::always_inline]] inline Matrix34 localTransform(float time) const;

    std::int32_t layer = 0;
    std::string name = "NULL";
    SimpleNode* parent = nullptr;
    std::vector<Vec3> translationKeys;
    std::vector<float> scaleKeys;
    std::vector<Quat> rotationKeys;
    std::vector<std::uint16_t> scaleFrames;
    std::vector<std::uint16_t> rotationFrames;
    std::vector<std::uint16_t> translationFrames;

private:
    static constexpr int kCacheSize = 4;

    // The cached transform at exactly time, or null.
    const Matrix34* cachedTransform(float time) const;
    void remember(float time, const Matrix34& transform);

    float cachedTimes_[kCacheSize] = {};
    Matrix34 cachedTransforms_[kCacheSize];
    int cacheCount_ = 0;
    int cacheNext_ = 0;
};

class SimpleObject : public SimpleNode {
public:
    int getType() const override { return kObjectNode; }

    SimpleScene* scene = nullptr;
    SceneMesh* mesh = nullptr;
    std::vector<SceneMaterial*> partMaterials;
    std::vector<Vec3> colourKeys;
    std::vector<float> visibilityKeys;
    BoneSet* skeleton = nullptr;
    bool billboard = false;
    bool billboardAboutZ = false;
};

class SimpleCamera : public SimpleNode {
public:
    int getType() const override { return kCameraNode; }
    // The field-of-view keys at time, or fovy without keys.
    float fieldOfView(float time) const;

    float fovy = 90.0f;  // degrees
    float zNear = 0.25f;
    float zFar = 3500.0f;
    std::vector<float> fovKeys;
};

class SimpleLight : public SimpleNode {
public:
    int getType() const override { return kLightNode; }

    LightDesc light;  // in the node's space
    std::vector<Vec3> colourKeys;
};

class SimpleEffect : public SimpleNode {
public:
    ~SimpleEffect() override;
    int getType() const override { return kEffectNode; }

    Tolm_render::RenderEffect* effect = nullptr;
    std::int32_t lastQueuedFrame = -1;
};

class SimpleBone : public SimpleNode {
public:
    int getType() const override { return kBoneNode; }

    Matrix34 inverseBind;
};

// The node's transform at time mixed with its transform at each source's time by the
// source's weight, element by element, in source order.
Matrix34 blendedTransform(SimpleNode& node, float time, const BlendSource* sources, int count);

}  // namespace SimpleScene_Internal

}  // namespace Tolm
