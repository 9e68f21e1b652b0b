/*
 * Turns queued lights into per-type records with their shadow cameras. addLight is the entry: it
 * switches on the light's type, appends a record, has the matching setup method fill in colour,
 * flags and cameras, and copies the cameras' frustums to the caller. Sun cameras are fitted to
 * slices of the view frustum, so the queue's camera must be set before a sun is added. Spot and
 * point cameras depend on the light alone, and those lights are culled against the view. Records
 * keep a pointer to the queued light, which has to stay valid as long as they are used.
 */
#include "render/queue/LightList.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/core/Log.h"
#include "render/queue/QueueRecords.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render {

namespace {

// Weight of the logarithmic split against the even one; a high value keeps the near cascades
// short, where shadow detail is seen closest.
constexpr float kCascadeLambda = 0.8f;
constexpr float kSunBackOff = 500.0f;
// fitSunCascades adds one more, so five texels are added on each side.
constexpr int32_t kSunMarginTexels = 4;
// Cube faces are drawn a little wider than 90 degrees so that filtering at a face's edge
// reads texels of that face.
constexpr float kPointFaceScale = 0.984375f;

struct CubeFace {
    Tolm::Vec3 forward, up, right;
};
// Ordered +X, -X, +Y, -Y, +Z, -Z. In each row right is up cross forward, a left-handed basis,
// which is why setupPointShadows negates it.
constexpr CubeFace kCubeFaces[kPointLightFaces] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
    {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
};

void copyColor(const Tolm::LightDesc& desc, float color[3], float& luminance) {
    color[0] = desc.color.x;
    color[1] = desc.color.y;
    color[2] = desc.color.z;
    // Intensity goes into the luminance only; the three stored channels stay unscaled.
    luminance = lightLuminance(desc.color, desc.intensity);
}

int32_t clampedCascadeCount(int32_t shadow) {
    // A negative count becomes 0, which means no cascades.
    if (shadow <= kMaxSunCascades) return std::max(shadow, 0);
    static std::atomic<bool> logged{false};
    // exchange returns the old value, so one caller logs and later ones stay silent, even when two
    // threads arrive together.
    if (!logged.exchange(true)) {
        Tolm::logWarning(Tolm::engineLog, "Sun light asks for %d shadow cascades; drawing %d\n", shadow,
                         kMaxSunCascades);
    }
    return kMaxSunCascades;
}

RenderCamera makeEmptyCamera() {
    RenderCamera camera;
    // Scaling by zero clears the matrices whatever their default is. The frustum holds its own
    // view and projection, so those are cleared separately.
    const Tolm::Matrix34 zero34 = Tolm::Matrix34().scaled(0.0f);
    const Tolm::Matrix44 zero44 = Tolm::Matrix44().scaled(0.0f);
    camera.view = zero34;
    camera.projection = camera.depthProjection = camera.viewProjection = camera.depthViewProjection = zero44;
    camera.frustum = Tolm::Frustum{};
    camera.frustum.view = zero34;
    camera.frustum.projection = zero44;
    return camera;
}

// The far plane of a spot's or point light's shadow views: its range, unless the range does not
// reach past the near plane, where a projection from near to range would divide by zero (or
// turn inside out); such a light's views then reach twice the near distance, in which its
// falloff has already brought it to nothing.
float shadowFar(const Tolm::LightDesc& desc) {
    // Near 0.5 with range 0.25 gives 1.0; equal values take that branch too.
    return desc.range > desc.shadowNear ? desc.range : 2.0f * desc.shadowNear;
}

}  // namespace

// setupPointShadows clears cameras with memset, which is valid only for such a type.
static_assert(std::is_trivially_copyable_v<RenderCamera>, "cameras are plain values");

const RenderCamera& emptyCamera() {
    static const RenderCamera empty = makeEmptyCamera();
    return empty;
}

float lightLuminance(const Tolm::Vec3& color, float intensity) {
    // The Rec. 709 weights add up to 1, so white at intensity 3 has luminance 3.
    return (0.2126f * color.x + 0.7152f * color.y + 0.0722f * color.z) * intensity;
}

void computeCascadeSplits(float zNear, float zFar, float lambda, int count, float* distances) {
    for (int i = 0; i < count; ++i) {
        const float t = static_cast<float>(i + 1) / static_cast<float>(count);
        // With near 1, far 100, lambda 0.8 and two cascades, the first split is 0.8 * 10 + 0.2 *
        // 50.5 = 18.1 and the last is the far distance, 100. zNear must be above zero, as it is a
        // divisor.
        distances[i] = lambda * zNear * std::pow(zFar / zNear, t) + (1.0f - lambda) * (zNear + (zFar - zNear) * t);
    }
}

void fitSunCascades(const Tolm::Vec3& dir, const Tolm::Frustum& camera, int count, float zFar, int32_t shadowMapSize,
                    int32_t marginTexels, float backOff, SunCascade* cascades) {
    count = std::clamp(count, 0, kMaxSunCascades);
    float splits[kMaxSunCascades];
    computeCascadeSplits(camera.zNear, zFar, kCascadeLambda, count, splits);
    const float margin = static_cast<float>(marginTexels + 1);
    for (int g = 0; g < count; ++g) {
        SunCascade& cascade = cascades[g];
        const float sliceNear = g == 0 ? camera.zNear : splits[g - 1];
        const float sliceFar = splits[g];
        Tolm::Vec3 corners[8];
        camera.sliceCorners(sliceNear, corners);
        camera.sliceCorners(sliceFar, corners + 4);
        // A sphere has the same outline from any direction, so the light's window can be a square
        // of the radius however the camera is turned.
        const Tolm::Sphere sphere = Tolm::Sphere::fromPoints(corners, 8);
        const Tolm::Vec3 centre = sphere.centre;
        const float radius = sphere.radius;

        // The small z part keeps the up vector from being parallel to a sun that shines straight
        // along the y axis.
        const Tolm::Matrix34 view = Tolm::lookAtMatrix34(centre - dir * backOff, centre, {0.0f, 1.0f, 0.0001f});
        float left = -radius, bottom = -radius, right = radius, top = radius;
        // The widened map must hold a whole number of texels of the snapping step, or the
        // texel grid moves with the camera: step by the texel of the widened map.
        const float usable = static_cast<float>(shadowMapSize) - 2.0f * margin;
        if (shadowMapSize != 0 && usable > 0.0f) {
            // For a 1024 map and five margin texels, usable is 1014. A radius of 507 then gives a
            // texel of 1 and a window from -512 to 512, exactly 1024 texels.
            const float texel = 2.0f * radius / usable;
            left -= margin * texel;
            bottom -= margin * texel;
            right += margin * texel;
            top += margin * texel;
            const Tolm::Vec3 origin = view.transformPoint({0.0f, 0.0f, 0.0f});
            // Moves the window so that its edges lie on a texel grid fixed to the world origin.
            // With texel 1 and origin.x 7.3, dx is -0.3 and the left edge goes from -512 to
            // -511.7, which is 519 whole texels from the origin. Without this, shadow edges would
            // shimmer as the camera moves.
            const float dx = std::floor(origin.x / texel) * texel - origin.x;
            const float dy = std::floor(origin.y / texel) * texel - origin.y;
            left -= dx;
            right -= dx;
            bottom -= dy;
            top -= dy;
        }
        // The eye sits backOff before the centre, so this far plane reaches backOff + radius
        // beyond it.
        const float depth = 2.0f * backOff + radius;
        cascade.nearDistance = sliceNear;
        cascade.farDistance = sliceFar;
        cascade.lightView = view;
        cascade.lightProjection = Tolm::Matrix44::ortho(left, right, bottom, top, 0.1f, depth);
        cascade.left = left;
        cascade.bottom = bottom;
        cascade.right = right;
        cascade.top = top;
        cascade.sphere = {centre.x, centre.y, centre.z, radius};
        // The view looks along negative z, so the far plane gives the minimum.
        cascade.boxMin = {-radius, -radius, -depth};
        cascade.boxMax = {radius, radius, -0.1f};
    }
}

void LightList::setupSunShadows(const RenderCamera& camera, int32_t mainShadowMapSize, QueuedLight* light,
                                SunLightRecord& record) {
    const Tolm::LightDesc& desc = light->desc;
    record.light = light;
    record.target = ShadowMapEntry::Main;
    for (SunCascade& cascade : record.cascades) {
        cascade.left = cascade.bottom = 1.0f;
        cascade.right = cascade.top = -1.0f;
    }
    const int32_t count = clampedCascadeCount(desc.shadow);
    record.cascadeCount = count;
    if (count > 0) {
        fitSunCascades(desc.direction, camera.frustum, count, desc.range, mainShadowMapSize, kSunMarginTexels,
                       kSunBackOff, record.cascades);
    }
    SunLightView& whole = record.unshadowed;
    copyColor(desc, whole.color, whole.luminance);
    whole.direction = desc.direction;
    whole.flags = 0;
    whole.viewIndex = -1;
    whole.filterSize = 0.0f;
    whole.target = ShadowMapEntry::None;
    whole.camera = emptyCamera();
    for (int i = 0; i < kMaxSunCascades; ++i) {
        SunLightView& view = record.views[i];
        // Slots past the count are overwritten too, so the record holds no leftover camera or
        // sphere there.
        if (i >= count) {
            view = SunLightView{};
            view.camera = emptyCamera();
            record.cascades[i] = SunCascade{};
            record.cascadeSpheres[i] = {};
            continue;
        }
        copyColor(desc, view.color, view.luminance);
        view.direction = desc.direction;
        view.flags = kLightShadowed | kLightWorldProjection;
        view.viewIndex = i;
        view.filterSize = desc.factor;
        view.target = ShadowMapEntry::Main;
        // Reads the matrices that fitSunCascades wrote above, so the fit has to come first.
        view.camera.set(record.cascades[i].lightView, record.cascades[i].lightProjection);
        record.cascadeSpheres[i] = record.cascades[i].sphere;
    }
}

void LightList::setupSpotShadows(QueuedLight* light, SpotLightRecord& record) {
    const Tolm::LightDesc& desc = light->desc;
    record.light = light;
    record.shadowTarget = ShadowMapEntry::Second;
    record.viewIndex = 0;
    copyColor(desc, record.color, record.luminance);
    record.direction = desc.direction;
    record.position = desc.position;
    record.range = desc.range;
    record.filterSize = desc.factor;
    record.innerCone = desc.innerCone;
    record.outerCone = desc.outerCone;
    record.flags = (desc.shadow != 0 ? kLightShadowed : 0) | kLightWorldProjection;
    // z is up unless the light points almost along it: direction (0, 0, -1) gives 0 here and
    // switches to y, since a parallel up vector leaves the view's sideways axis undefined.
    const Tolm::Vec3 up = std::fabs(std::fabs(desc.direction.z) - 1.0f) < 0.01f ? Tolm::Vec3{0, 1, 0} : Tolm::Vec3{0, 0, 1};
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34(desc.position, desc.position + desc.direction * desc.range, up);
    const Tolm::Matrix44 projection =
        Tolm::Matrix44::perspective(desc.outerCone, 1.0f, desc.shadowNear, shadowFar(desc));
    record.view.target = ShadowMapEntry::Second;
    // Set even for a light without shadows, because addLight culls the spot with this camera's
    // frustum.
    record.view.camera.set(view, projection);
}

void LightList::setupPointShadows(QueuedLight* light, PointLightRecord& record) {
    const Tolm::LightDesc& desc = light->desc;
    record.light = light;
    copyColor(desc, record.color, record.luminance);
    record.position = desc.position;
    record.range = desc.range;
    record.filterSize = desc.factor;
    record.flags = desc.shadow != 0 ? kLightShadowed : 0;
    if (desc.shadow == 0) {
        // Zero bytes are the empty camera, and cheaper to write than a copy of it.
        for (ShadowView& face : record.faces) {
            face.target = ShadowMapEntry::None;
            std::memset(static_cast<void*>(&face.camera), 0, sizeof(RenderCamera));
        }
        return;
    }
    Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.5707964f, 1.0f, desc.shadowNear, shadowFar(desc));
    // Multiplying by 63/64 widens the face from 90 to about 90.9 degrees.
    projection.m[0][0] *= kPointFaceScale;
    projection.m[1][1] *= kPointFaceScale;
    const Tolm::Vec3 p = desc.position;
    for (int f = 0; f < kPointLightFaces; ++f) {
        const CubeFace& face = kCubeFaces[f];
        const Tolm::Vec3& F = face.forward;
        const Tolm::Vec3& U = face.up;
        const Tolm::Vec3& X = face.right;
        // Rows are -right, up and -forward, a rotation without mirroring that looks along negative
        // z. For the +X face of a light at (10, 0, 0), the point (15, 0, 0) gets z = -15 + 10 =
        // -5, five units ahead.
        const Tolm::Matrix34 view(-X.x, -X.y, -X.z, Tolm::dot(X, p), U.x, U.y, U.z, -Tolm::dot(U, p), -F.x, -F.y, -F.z,
                                  Tolm::dot(F, p));
        record.faces[f].target = ShadowMapEntry::Atlas;
        record.faces[f].camera.set(view, projection);
    }
}

void LightList::addLight(RenderQueue& queue, QueuedLight* light, Tolm::Frustum* views, int32_t* viewCount) {
    if (light == nullptr) return;
    const Tolm::Frustum& cameraFrustum = queue.camera().frustum;
    int32_t count = 0;
    switch (light->desc.type) {
        case Tolm::LightDesc::Directional: {
            SunLightRecord& record = suns_.append();
            setupSunShadows(queue.camera(), mainShadowMapSize_, light, record);
            // A sun without cascades still reports one view, whose frustum is the empty camera's.
            count = std::max(record.cascadeCount, 1);
            for (int i = 0; i < count && views != nullptr; ++i) views[i] = record.views[i].camera.frustum;
            break;
        }
        case Tolm::LightDesc::Spot: {
            SpotLightRecord& record = spots_.append();
            setupSpotShadows(light, record);
            const Tolm::Frustum& spot = record.view.camera.frustum;
            Tolm::Vec3 points[5];
            points[0] = spot.position;
            spot.sliceCorners(spot.zFar, points + 1);
            // The apex and the four far corners enclose the spot's volume. The test needs the
            // finished camera, so the record is appended first and dropped again if outside; the
            // count then stays 0.
            if (cameraFrustum.testPoints(points, 5) == Tolm::Frustum::kOutside) {
                spots_.dropLast();
                break;
            }
            if (views != nullptr) views[0] = spot;
            count = 1;
            break;
        }
        case Tolm::LightDesc::Point: {
            // Position and range are enough for this test, so a culled point light never gets a
            // record.
            if (cameraFrustum.testSphere({light->desc.position, light->desc.range}) == Tolm::Frustum::kOutside) break;
            PointLightRecord& record = points_.append();
            setupPointShadows(light, record);
            for (int f = 0; f < kPointLightFaces && views != nullptr; ++f) views[f] = record.faces[f].camera.frustum;
            count = kPointLightFaces;
            break;
        }
        default:
            // An unknown type leaves viewCount unwritten, as a null light does, whereas a culled
            // light writes 0.
            return;
    }
    if (viewCount != nullptr) *viewCount = count;
}

// Drops the records together with their light pointers; the shadow map size is kept.
void LightList::clear() {
    suns_.clear();
    spots_.clear();
    points_.clear();
}

}  // namespace Tolm_render
