#pragma once
// The frame's lights as the light and shadow passes draw them: one drawing record per visible
// light, filed by type in the order the lights arrived, each with its shadow views. Suns get
// up to four orthographic cascades fitted to slices of the camera frustum, spots one
// perspective view along the cone, point lights six 90-degree cube-face views.
//
// Records are plain values written in place into arrays that keep their room across frames. Each record points at the queue's QueuedLight (description and
// shadow casters), which stays put until the queue resets. Filled on the main thread,
// read on the device thread; the two-queue hand-off keeps them apart, so there are no locks.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/math/Frustum.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"
#include "render/queue/RenderCamera.h"

namespace Tolm_render {

class RenderQueue;
struct QueuedLight;

// Which of the shadow pass's targets a view renders into.
enum class ShadowMapEntry : int32_t { None = 0, Main, Second, Atlas };

constexpr int kMaxSunCascades = 4;
constexpr int kPointLightFaces = 6;
// The most frusta one light reports (a point light's six faces).
constexpr int kMaxLightViews = 6;

// View flags of the drawing records.
enum LightViewFlags : int32_t {
    kLightShadowed = 1,
    kLightWorldProjection = 2,
    kLightNoSpotAttenuation = 4,
};

// One slice of the camera frustum with the orthographic light view that covers it.
struct SunCascade {
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    Tolm::Matrix34 lightView;        // world to light space
    Tolm::Matrix44 lightProjection;  // orthographic
    // Light-space extents; before fitting they read 1, 1, -1, -1 (an empty box).
    float left = 1.0f, bottom = 1.0f, right = -1.0f, top = -1.0f;
    Tolm::Vec4 sphere;  // bounding sphere of the slice: centre, radius in w
    Tolm::Vec3 boxMin, boxMax;  // light-space box the cascade's casters must lie in
};

// A shadow target and the camera that renders it.
struct ShadowView {
    ShadowMapEntry target = ShadowMapEntry::None;
    RenderCamera camera;
};

// One pass of a sun: a shadowed cascade, or the whole light unshadowed.
struct SunLightView {
    float color[3] = {};
    float luminance = 0.0f;
    Tolm::Vec3 direction;
    int32_t flags = 0;
    int32_t viewIndex = -1;  // cascade 0..3, -1 for the unshadowed view
    float filterSize = 0.0f;
    ShadowMapEntry target = ShadowMapEntry::None;
    RenderCamera camera;
};

struct SunLightRecord {
    QueuedLight* light = nullptr;
    ShadowMapEntry target = ShadowMapEntry::Main;
    SunCascade cascades[kMaxSunCascades];
    SunLightView views[kMaxSunCascades];
    SunLightView unshadowed;
    Tolm::Vec4 cascadeSpheres[kMaxSunCascades];
    int32_t cascadeCount = 0;  // shadow count after clamping to four
};

struct SpotLightRecord {
    QueuedLight* light = nullptr;
    ShadowMapEntry shadowTarget = ShadowMapEntry::Second;
    int32_t viewIndex = 0;
    float color[3] = {};
    float luminance = 0.0f;
    Tolm::Vec3 direction;
    Tolm::Vec3 position;
    float range = 0.0f;
    float innerCone = 0.0f;  // full angles, radians
    float outerCone = 0.0f;
    int32_t flags = 0;
    float filterSize = 0.0f;
    ShadowView view;
};

struct PointLightRecord {
    QueuedLight* light = nullptr;
    float color[3] = {};
    float luminance = 0.0f;
    Tolm::Vec3 position;
    float range = 0.0f;
    int32_t flags = 0;
    float filterSize = 0.0f;
    ShadowView faces[kPointLightFaces];
};

class LightList {
public:
    // Culls the light against the queue's camera, builds its record and shadow views and
    // appends it. views (room for kMaxLightViews) receives the frusta of its shadow views and
    // viewCount their number: a sun reports max(shadow count, 1), a visible spot 1, a visible
    // point light 6; a spot or point light outside the camera reports 0 and is not added.
    // A light of another type adds nothing and leaves the count as it was.
    void addLight(RenderQueue& queue, QueuedLight* light, Tolm::Frustum* views, int32_t* viewCount);
    // Empties the three arrays, keeping their room.
    void clear();

    [[nodiscard]] std::span<const SunLightRecord> suns() const { return suns_.records(); }
    [[nodiscard]] std::span<const SpotLightRecord> spots() const { return spots_.records(); }
    [[nodiscard]] std::span<const PointLightRecord> points() const { return points_.records(); }

    // The record of one light seen from the camera. A sun's shadow count above four is
    // clamped to four (logged once per process).
    static void setupSunShadows(const RenderCamera& camera, int32_t mainShadowMapSize, QueuedLight* light,
                                SunLightRecord& record);
    static void setupSpotShadows(QueuedLight* light, SpotLightRecord& record);
    static void setupPointShadows(QueuedLight* light, PointLightRecord& record);

    // The width of the shadow pass's main target, which sizes the sun cascades' texels.
    void setMainShadowMapSize(int32_t size) { mainShadowMapSize_ = size; }

private:
    // Records stay constructed across frames: a new frame's records are written over the
    // last frame's in place, so adding a light neither constructs nor copies a record.
    template <class Record>
    class RecordArray {
    public:
        Record& append() {
            if (count_ == storage_.size()) storage_.emplace_back();
            return storage_[count_++];
        }
        void dropLast() { --count_; }
        void clear() { count_ = 0; }
        [[nodiscard]] std::span<const Record> records() const { return {storage_.data(), count_}; }

    private:
        std::vector<Record> storage_;
        std::size_t count_ = 0;
    };

    RecordArray<SunLightRecord> suns_;
    RecordArray<SpotLightRecord> spots_;
    RecordArray<PointLightRecord> points_;
    int32_t mainShadowMapSize_ = 1024;
};

// Split distances of count slices between near and far: slice i ends at
// lambda n (f / n)^t + (1 - lambda)(n + (f - n) t) with t = (i + 1) / count.
void computeCascadeSplits(float zNear, float zFar, float lambda, int count, float* distances);

// Fits count (1..4) orthographic cascades to slices of the camera frustum from its near
// distance to far, looking along dir from backOff behind each slice's bounding sphere.
// With a shadow-map size s above 2 (margin + 1) the extents are widened by margin + 1
// texels on each side and snapped to whole texels of the widened map, whose texel is
// 2R / (s - 2 (margin + 1)), so a static point keeps its place within its texel whatever the
// camera does. A size of 0 skips both.
void fitSunCascades(const Tolm::Vec3& dir, const Tolm::Frustum& camera, int count, float zFar, int32_t shadowMapSize,
                    int32_t marginTexels, float backOff, SunCascade* cascades);

// A camera whose every member is zero: the views of lights that cast no shadow.
[[nodiscard]] const RenderCamera& emptyCamera();

// (0.2126 r + 0.7152 g + 0.0722 b) x intensity.
[[nodiscard]] float lightLuminance(const Tolm::Vec3& color, float intensity);

// Requests and records every variant of the sun, spot, point and shadow-map programs when
// shader preloading is on (called when a render queue is made).
void preloadLightPrograms();

}  // namespace Tolm_render
