#pragma once
// Placements and scene cameras shared by the scene's collector tests.
#include "engine/math/Frustum.h"
#include "engine/math/Matrix44.h"
#include "scene/SceneCamera.h"

namespace SceneTest {

// A placement that moves by (x, y, z) and turns nothing.
inline Tolm::Matrix34 at(float x, float y, float z) {
    Tolm::Matrix34 m;
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

// Makes a 90-degree view seeing 0.5 .. 100 the scene camera and returns its frustum.
inline Tolm::Frustum lookFrom(const Tolm::Vec3& eye, const Tolm::Vec3& target,
                              const Tolm::Vec3& up = Tolm::Vec3{0, 1, 0}) {
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34(eye, target, up);
    const Tolm::Matrix44 projection = Tolm::perspectiveDegrees(90.0f, 1.0f, 0.5f, 100.0f);
    Tolm::sceneCamera().set(view, projection, {0.5f, 100.0f});
    Tolm::Frustum frustum;
    frustum.set(view, projection, 0.0f);
    return frustum;
}

}  // namespace SceneTest
