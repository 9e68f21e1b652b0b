/*
 * Checks how the free camera moves, turns and changes speed from keys, pointer and pad. Each tick
 * puts hand-made events in the input queue, drains them into the input state, updates the camera
 * once and then undoes the input. The pointer cases need view 0 to have a window, because movement
 * is measured in view units. The last test bypasses input and checks what the camera hands to the
 * engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "frame/Engine.h"
#include "render/RenderView.h"
#include "input/FreeCamera.h"
#include "input/InputEvents.h"
#include "engine/math/Matrix34.h"
#include "render/RenderWindow.h"

namespace {

using Tolm::Vec3;

void expectNear(const Vec3& actual, const Vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

// The input of one tick: queued, drained, used by one update, then taken back.
class FreeCameraTick : public ::testing::Test {
protected:
    void SetUp() override {
        // 0.02 view units per pixel.
        InputTest::setViewWindow(window_, 200, 100);
        camera_.reset(0.0f, 0.0f, 0.0f);
    }
    // View 0 holds a pointer to window_, a member of the fixture, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override { Tolm::renderViews[0].setWindow(nullptr); }

    // The drain must come before the update, which reads the drained state and not the queue. The
    // undo is drained as well, because keys and sticks keep their values until another event
    // changes them and would act again in the next tick.
    void tick(const std::function<void()>& input, const std::function<void()>& undo) {
        input();
        InputTest::drain();
        camera_.update();
        undo();
        InputTest::drain();
    }
    void tickWithKey(int key) {
        tick([key] { InputTest::queueKey(key, true); }, [key] { InputTest::queueKey(key, false); });
    }

    Tolm_render::RenderWindow window_;
    Tolm::FreeCamera camera_;
};

TEST_F(FreeCameraTick, KeysMoveAlongForwardSideAndUp) {
    struct Case {
        char key;
        Vec3 moved;
    };
    // The camera starts looking along +y with +z up: its side is +x.
    const Case cases[] = {
        {'W', {0, 0.003f, 0}}, {'S', {0, -0.003f, 0}}, {'D', {0.003f, 0, 0}},
        {'A', {-0.003f, 0, 0}}, {'E', {0, 0, 0.003f}}, {'C', {0, 0, -0.003f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Also brings back the starting speed. Keys move the camera before the speed is raised to
        // its floor, so each case moves by 0.003 and not by 0.01.
        camera_.reset(0.0f, 0.0f, 0.0f);
        tickWithKey(c.key);
        expectNear(camera_.position(), c.moved);
    }
}

TEST_F(FreeCameraTick, SpeedStepsAreFinerBelowOneAndNeverUnderAHundredth) {
    tick([] {}, [] {});
    EXPECT_FLOAT_EQ(camera_.speed(), 0.01f) << "the starting speed is under the floor";
    tickWithKey('P');
    EXPECT_NEAR(camera_.speed(), 0.012f, 1e-6f);
    tickWithKey('O');
    tickWithKey('O');
    EXPECT_FLOAT_EQ(camera_.speed(), 0.01f);
    // The pad's X and B buttons step it too.
    tick([] { InputTest::queueDevice(0, 7, {1.0f}); }, [] { InputTest::queueDevice(0, 7, {0.0f}); });
    EXPECT_NEAR(camera_.speed(), 0.012f, 1e-6f);
    tick([] { InputTest::queueDevice(0, 6, {1.0f}); }, [] { InputTest::queueDevice(0, 6, {0.0f}); });
    EXPECT_FLOAT_EQ(camera_.speed(), 0.01f);

    while (camera_.speed() < 1.0f) tickWithKey('P');
    // The first speed at or above 1, from where steps are 0.02 instead of 0.002.
    const float fast = camera_.speed();
    tickWithKey('P');
    EXPECT_NEAR(camera_.speed() - fast, 0.02f, 1e-5f);
    // The first step returns to fast; the second starts there, still at 1 or more, so it is a
    // coarse 0.02 as well.
    tickWithKey('O');
    tickWithKey('O');
    EXPECT_NEAR(fast - camera_.speed(), 0.02f, 1e-5f) << "below 1 again after the second step";
}

TEST_F(FreeCameraTick, TheRightButtonTurnsByThePointerMovement) {
    struct Case {
        const char* name;
        uint8_t buttons;
        float yaw, pitch;
    };
    // The buttons value is a bit mask, 2 for right and 1 for left. Moving right lowers the yaw by
    // 0.5, and moving up raises the pitch by 0.2.
    const Case cases[] = {{"RightHeld", 2, -0.5f, 0.2f}, {"LeftOnly", 1, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera_.reset(0.0f, 0.0f, 0.0f);
        // 25 pixels right, 10 up: 0.5 and -0.2 view units.
        tick([&] { InputTest::queuePointer(c.buttons, 25, -10); }, [] { InputTest::queuePointer(0, 0, 0); });
        expectNear(camera_.forward(), {std::cos(c.yaw) * std::cos(c.pitch), std::sin(c.yaw) * std::cos(c.pitch),
                                       std::sin(c.pitch)});
    }
}

TEST_F(FreeCameraTick, SticksMoveAndTurnOutsideTheDeadZone) {
    struct Case {
        const char* name;
        int code;
        float x, y;
        Vec3 position;
        float yaw, pitch;
    };
    // The sticks act after the speed steps, which lift the starting speed to 0.01.
    const Case cases[] = {
        {"LeftStickInsideDeadZone", 29, 0.15f, -0.15f, {0, 0, 0}, 0, 0},
        {"LeftStickForward", 29, 0.0f, -0.5f, {0, 0.005f, 0}, 0, 0},
        {"LeftStickSideways", 29, 0.2f, 0.0f, {0.002f, 0, 0}, 0, 0},
        {"RightStickInsideDeadZone", 30, 0.1f, 0.1f, {0, 0, 0}, 0, 0},
        {"RightStickTurns", 30, 0.5f, -1.0f, {0, 0, 0}, -0.025f, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera_.reset(0.0f, 0.0f, 0.0f);
        tick([&] { InputTest::queueDevice(0, c.code, {c.x, c.y}); },
             [&] { InputTest::queueDevice(0, c.code, {0.0f, 0.0f}); });
        expectNear(camera_.position(), c.position);
        expectNear(camera_.forward(), {std::cos(c.yaw) * std::cos(c.pitch), std::sin(c.yaw) * std::cos(c.pitch),
                                       std::sin(c.pitch)});
    }
}

TEST_F(FreeCameraTick, ApplySetsTheEngineCameraWithItsPair) {
    camera_.reset(1.0f, 2.0f, 3.0f);
    camera_.apply();
    // The pair holds y first and then x.
    EXPECT_EQ(Tolm::engine.cameraPair[0], 2.0f);
    EXPECT_EQ(Tolm::engine.cameraPair[1], 1.0f);
    // Without any turning, the target lies one unit along +y from the position.
    const Tolm::Matrix34 expected = Tolm::lookAtMatrix34({1, 2, 3}, {1, 3, 3}, {0, 0, 1});
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(Tolm::engine.viewMatrix.data()[i], expected.data()[i]) << i;
}

}  // namespace
