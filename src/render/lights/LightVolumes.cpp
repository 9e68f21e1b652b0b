/*
 * Appends triangles and clip planes to the caller's vectors without clearing them, so several
 * volumes can share one list. The solids first work out their corners, then emit them in a fixed
 * index order through appendTriangle, repeating corners rather than indexing them. That order
 * carries the winding the light pass culls by, so corner numbering and face order have to change
 * together.
 */
#include "render/lights/LightVolumes.h"

#include <cmath>

#include "engine/math/Frustum.h"

namespace Tolm_render {

namespace {

void appendTriangle(std::vector<Tolm::Vec3>& out, const Tolm::Vec3& a, const Tolm::Vec3& b, const Tolm::Vec3& c) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// The icosahedron's faces over its corners, each listed counter-clockwise seen from outside.
constexpr int kIcosahedronFaces[20][3] = {
    {0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
    {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},   {4, 9, 5}, {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1},
};

// Box corners by bits: bit 0 takes x1, bit 1 y1, bit 2 z1. Faces counter-clockwise seen from
// outside, two triangles each.
constexpr int kBoxFaces[6][4] = {
    {0, 2, 3, 1},  // z0
    {4, 5, 7, 6},  // z1
    {0, 1, 5, 4},  // y0
    {2, 6, 7, 3},  // y1
    {0, 4, 6, 2},  // x0
    {1, 3, 7, 5},  // x1
};

}  // namespace

void buildSpotPyramid(std::vector<Tolm::Vec3>& positions, const Tolm::Matrix34& view, const Tolm::Matrix44& projection) {
    Tolm::Frustum frustum;
    frustum.set(view, projection, 0.0f);
    const Tolm::Vec3 apex = frustum.position;
    Tolm::Vec3 c[4];
    frustum.sliceCorners(frustum.zFar, c);
    positions.reserve(positions.size() + 18);
    // Each side runs its base edge against the direction the base triangles use (c[1] to c[0]
    // here, c[0] to c[1] below), which keeps the winding consistent over the closed mesh.
    appendTriangle(positions, apex, c[1], c[0]);
    appendTriangle(positions, apex, c[2], c[1]);
    appendTriangle(positions, apex, c[3], c[2]);
    appendTriangle(positions, apex, c[0], c[3]);
    appendTriangle(positions, c[0], c[1], c[2]);
    appendTriangle(positions, c[0], c[2], c[3]);
}

void buildIcosahedron(std::vector<Tolm::Vec3>& positions, const Tolm::Vec3& centre, float radius) {
    const float phi = (1.0f + std::sqrt(5.0f)) / 2.0f;
    const Tolm::Vec3 unit[12] = {{-1, phi, 0},  {1, phi, 0},  {-1, -phi, 0}, {1, -phi, 0}, {0, -1, phi},  {0, 1, phi},
                                 {0, -1, -phi}, {0, 1, -phi}, {phi, 0, -1},  {phi, 0, 1},  {-phi, 0, -1}, {-phi, 0, 1}};
    Tolm::Vec3 corners[12];
    // The corners are deliberately not scaled to unit length: with corners at just radius, the
    // sphere would bulge out through the flat faces.
    for (int i = 0; i < 12; ++i) corners[i] = centre + unit[i] * radius;
    positions.reserve(positions.size() + 60);
    for (const auto& face : kIcosahedronFaces) appendTriangle(positions, corners[face[0]], corners[face[1]], corners[face[2]]);
}

void buildLightBox(std::vector<Tolm::Vec3>& positions, const Tolm::Vec3& boxMin, const Tolm::Vec3& boxMax,
                   const Tolm::Matrix34& lightToWorld) {
    Tolm::Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // For example i = 5 (binary 101) takes x1, y0 and z1, the numbering kBoxFaces counts on.
        const Tolm::Vec3 local{(i & 1) ? boxMax.x : boxMin.x, (i & 2) ? boxMax.y : boxMin.y, (i & 4) ? boxMax.z : boxMin.z};
        // Corners are transformed one by one, so lightToWorld may rotate or shear the box, but a
        // mirroring matrix would turn the winding inside out.
        corners[i] = lightToWorld.transformPoint(local);
    }
    positions.reserve(positions.size() + 36);
    for (const auto& face : kBoxFaces) {
        appendTriangle(positions, corners[face[0]], corners[face[1]], corners[face[2]]);
        appendTriangle(positions, corners[face[0]], corners[face[2]], corners[face[3]]);
    }
}

void collectFrustumPlanes(std::vector<Tolm::Plane>& planes, const Tolm::Matrix44& viewProjection, bool withNear) {
    planes.reserve(planes.size() + 6);
    // Without the near plane the far plane comes first and five planes are appended instead of
    // six, so a plane's index depends on withNear.
    if (withNear) planes.push_back(viewProjection.nearPlane());
    planes.push_back(viewProjection.farPlane());
    planes.push_back(viewProjection.leftPlane());
    planes.push_back(viewProjection.rightPlane());
    planes.push_back(viewProjection.topPlane());
    planes.push_back(viewProjection.bottomPlane());
}

}  // namespace Tolm_render
