#pragma once
// The camera the scene culls from: what the engine last set, with the inverse view and the
// camera's world axes derived once per change.
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"

namespace Tolm {

struct SceneCamera {
    Vec3 position;
    Matrix34 view;
    Matrix44 projection;
    Matrix34 inverseView;
    Vec3 up;     // second column of the inverse view
    Vec3 right;  // first column of the inverse view
    float zNear = 0.0f;
    float zFar = 0.0f;

    // view must be a rotation plus translation: it is inverted as one.
    void set(const Matrix34& view, const Matrix44& projection, const Vec2& nearFar);
};

// The one scene camera, written and read on the main thread.
SceneCamera& sceneCamera();

}  // namespace Tolm
