/*
 * Stores the view, projection and depth range, then inverts the view once, so position, up and
 * right are read from that one inverse's columns.
 */
#include "scene/SceneCamera.h"

namespace Tolm {

void SceneCamera::set(const Matrix34& newView, const Matrix44& newProjection, const Vec2& nearFar) {
    view = newView;
    projection = newProjection;
    inverseView = invertRigidTransform(newView);
    position = inverseView.translation();
    up = inverseView.column(1);
    right = inverseView.column(0);
    zNear = nearFar.x;
    zFar = nearFar.y;
}

SceneCamera& sceneCamera() {
    static SceneCamera camera;
    return camera;
}

}  // namespace Tolm
