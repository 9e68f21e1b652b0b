/*
 * Gives SceneCamera::set a look-at view and a projection and checks the eye position and axes it
 * gets back from the view.
 */
#include <gtest/gtest.h>

#include "engine/math/Matrix44.h"
#include "scene/SceneCamera.h"

namespace {

TEST(SceneCamera, SetDerivesPositionAndAxesFromTheView) {
    const Tolm::Vec3 eye{3.0f, -4.0f, 5.0f};
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34(eye, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, 1.5f, 0.25f, 3500.0f);
    Tolm::SceneCamera camera;
    // The pair differs from the projection's 0.25 and 3500 and has near above far, so the checks
    // show that it is stored as passed, neither derived nor sorted.
    camera.set(view, projection, {2.0f, 1.0f});

    EXPECT_NEAR(camera.position.x, eye.x, 1e-4f);
    EXPECT_NEAR(camera.position.y, eye.y, 1e-4f);
    EXPECT_NEAR(camera.position.z, eye.z, 1e-4f);
    // The view maps the camera's right and up axes onto view x and y.
    const Tolm::Vec3 r = view.transformVector(camera.right);
    const Tolm::Vec3 u = view.transformVector(camera.up);
    EXPECT_NEAR(r.x, 1.0f, 1e-5f);
    EXPECT_NEAR(u.y, 1.0f, 1e-5f);
    EXPECT_GT(camera.up.z, 0.0f);
    EXPECT_EQ(camera.projection, projection);
    EXPECT_EQ(camera.zNear, 2.0f);
    EXPECT_EQ(camera.zFar, 1.0f);
}

}  // namespace
