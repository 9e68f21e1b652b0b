#pragma once
// The camera record that the renderer's camera keeps and that lights and the scene cull
// against: the view and projection, values derived from them, and the six world-space clip
// planes with normals pointing inward.
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Plane.h"
#include "engine/math/Sphere.h"
#include "engine/math/Vector.h"

namespace Tolm {

struct Frustum {
    enum PlaneIndex { kNear = 0, kFar, kLeft, kRight, kTop, kBottom, kPlaneCount };
    enum Result { kOutside = 0, kInside = 1, kIntersecting = 2 };

    Matrix34 view;          // world to camera
    Matrix44 projection;
    Vec3 position;          // camera position in the world
    float zNear = 0.0f;
    float zFar = 0.0f;
    float farHalfHeight = 0.0f;  // tan(fov / 2) x far
    float farHalfWidth = 0.0f;   // farHalfHeight x aspect
    Vec3 up;                // the camera's +Y in the world
    Vec3 left;              // the camera's -X in the world
    Vec3 forward;           // the camera's -Z in the world
    Plane planes[kPlaneCount];  // near, far, left, right, top, bottom
    // The planes regrouped for four-at-a-time tests: (near.x, far.x, left.x, right.x),
    // (top.x, bottom.x, top.x, bottom.x), then the same two for y, for z and for d.
    Vec4 grouped[8];

    // Fills the record from a rigid view and a perspective projection. farOverride > 0
    // replaces the far distance (and so the half sizes and slices) but not the far plane,
    // which stays the projection's.
    void set(const Matrix34& view, const Matrix44& projection, float farOverride);

    // kOutside when all points lie behind one plane (none in front by 0.000001 or more),
    // else kIntersecting; never kInside.
    int testPoints(const Vec3* points, int count) const;
    // kOutside, kInside or kIntersecting. planeIndex (when not null) receives the plane that
    // rejected the sphere, or kPlaneCount when it was not rejected.
    int testSphere(const Sphere& sphere, int* planeIndex = nullptr) const;
    // The four corners of the cross-section at a distance along forward: bottom right,
    // bottom left, top left, top right as the camera sees them.
    void sliceCorners(float distance, Vec3 corners[4]) const;
};

}  // namespace Tolm
