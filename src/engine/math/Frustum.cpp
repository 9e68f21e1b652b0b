/*
 * Derives a camera's viewing volume from its view and projection matrices and tests points and
 * spheres against its six planes. set must run first, since the tests read the planes and
 * sliceCorners reads the position, axes and far extents it stores. A positive distance to a plane
 * counts as the inner side.
 */
#include "engine/math/Frustum.h"

#include <cmath>

namespace Tolm {

void Frustum::set(const Matrix34& viewMatrix, const Matrix44& projectionMatrix, float farOverride) {
    view = viewMatrix;
    projection = projectionMatrix;
    const PerspectiveParams params = projection.perspectiveParams();
    zNear = params.zNear;
    zFar = farOverride > 0.0f ? farOverride : params.zFar;

    // The inverse holds only for a view of rotation and translation, without scale. It gives the
    // camera's place and axes in world space; the camera looks along its own -z.
    const Matrix34 cameraToWorld = invertRigidTransform(view);
    position = cameraToWorld.translation();
    farHalfHeight = std::tan(params.fov / 2.0f) * zFar;
    farHalfWidth = farHalfHeight * params.aspect;
    up = cameraToWorld.transformVector({0, 1, 0});
    left = cameraToWorld.transformVector({-1, 0, 0});
    forward = cameraToWorld.transformVector({0, 0, -1});

    const Matrix44 viewProjection = projection * Matrix44(view);
    planes[kNear] = viewProjection.nearPlane();
    planes[kFar] = viewProjection.farPlane();
    planes[kLeft] = viewProjection.leftPlane();
    planes[kRight] = viewProjection.rightPlane();
    planes[kTop] = viewProjection.topPlane();
    planes[kBottom] = viewProjection.bottomPlane();

    for (int component = 0; component < 4; ++component) {
        const auto c = [&](int plane) { return planes[plane].asVec4()[component]; };
        // Stores the planes by component, four to a group, so one component of four planes lies
        // together. Top and bottom appear twice to fill the second group.
        grouped[component * 2] = {c(kNear), c(kFar), c(kLeft), c(kRight)};
        grouped[component * 2 + 1] = {c(kTop), c(kBottom), c(kTop), c(kBottom)};
    }
}

int Frustum::testPoints(const Vec3* points, int count) const {
    // Outside means that all points lie behind one same plane. Points behind different planes
    // still count as intersecting, kInside is not returned, and a count of 0 gives outside.
    for (const Plane& plane : planes) {
        bool anyInFront = false;
        for (int i = 0; i < count && !anyInFront; ++i) anyInFront = plane.distanceTo(points[i]) >= 0.000001f;
        if (!anyInFront) return kOutside;
    }
    return kIntersecting;
}

int Frustum::testSphere(const Sphere& sphere, int* planeIndex) const {
    int result = kInside;
    for (int i = 0; i < kPlaneCount; ++i) {
        const float distance = planes[i].distanceTo(sphere.centre);
        if (distance < -sphere.radius) {
            if (planeIndex != nullptr) *planeIndex = i;
            return kOutside;
        }
        // With radius 2, a distance of -3 is outside, -1 intersects and 5 leaves the result
        // inside. The loop goes on, as a later plane may still exclude the sphere.
        if (sphere.radius > std::fabs(distance)) result = kIntersecting;
    }
    if (planeIndex != nullptr) *planeIndex = kPlaneCount;
    return result;
}

void Frustum::sliceCorners(float distance, Vec3 corners[4]) const {
    const Vec3 centre = position + forward * distance;
    // The extents grow linearly from the camera, so half of zFar gives half the far size. The
    // corners run bottom right, bottom left, top left, top right.
    const Vec3 u = up * (farHalfHeight * distance / zFar);
    const Vec3 l = left * (farHalfWidth * distance / zFar);
    corners[0] = centre - u - l;
    corners[1] = centre - u + l;
    corners[2] = centre + u + l;
    corners[3] = centre + u - l;
}

}  // namespace Tolm
