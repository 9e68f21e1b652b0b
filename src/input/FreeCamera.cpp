/*
 * Each update moves the position along the axes the previous update left, then turns yaw and pitch
 * and rebuilds forward_ and up_ from them, so a turn steers movement only from the next update.
 * Steps are per call and take no account of elapsed time. apply hands the result to the engine and
 * changes nothing here.
 */
#include "input/FreeCamera.h"

#include <cmath>

#include "frame/Engine.h"
#include "input/Input.h"

namespace Tolm {

namespace {

constexpr float kDeadZone = 0.15f;
constexpr float kStickTurn = 0.05f;
constexpr float kPi = 3.14159265358979f;

Vec3 scaled(Vec3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// Speed steps are ten times finer below 1.
float speedStep(float speed) { return speed >= 1.0f ? 0.02f : 0.002f; }

}  // namespace

void FreeCamera::reset(float x, float y, float z) {
    *this = FreeCamera{};
    position_ = {x, y, z};
}

void FreeCamera::update() {
    const Vec3 side = cross(forward_, up_);
    if (keyDown('W')) position_ += scaled(forward_, speed_);
    if (keyDown('S')) position_ -= scaled(forward_, speed_);
    if (keyDown('D')) position_ += scaled(side, speed_);
    if (keyDown('A')) position_ -= scaled(side, speed_);
    if (keyDown('E')) position_ += scaled(up_, speed_);
    if (keyDown('C')) position_ -= scaled(up_, speed_);

    if (keyDown('O') || inputFloat(0, 6) != 0.0f) speed_ -= speedStep(speed_);
    if (keyDown('P') || inputFloat(0, 7) != 0.0f) speed_ += speedStep(speed_);
    // Keeps the speed from reaching zero or reversing; the initial 0.003 becomes 0.01 in the first
    // update, after the keys have moved by it.
    if (speed_ < 0.01f) speed_ = 0.01f;

    if (pointerButtons(0) & 2) {
        yaw_ -= pointerDeltaX(0);
        pitch_ -= pointerDeltaY(0);
    }

    const Vec2 move = inputVec2(0, 29);
    // Stick y grows downward, so pushing up gives a negative y and moves forward.
    if (std::fabs(move.y) > kDeadZone) position_ -= scaled(forward_, move.y * speed_);
    if (std::fabs(move.x) > kDeadZone) position_ += scaled(side, move.x * speed_);
    const Vec2 turn = inputVec2(0, 30);
    if (std::fabs(turn.x) > kDeadZone) yaw_ -= kStickTurn * turn.x;
    if (std::fabs(turn.y) > kDeadZone) pitch_ -= kStickTurn * turn.y;

    forward_ = {std::cos(yaw_) * std::cos(pitch_), std::sin(yaw_) * std::cos(pitch_), std::sin(pitch_)};
    // up_ is forward_ pitched a further quarter turn, which keeps the two perpendicular: pitch 0
    // gives tilt pi/2 and up_ (0, 0, 1).
    const float tilt = kPi / 2.0f - pitch_;
    up_ = {std::cos(yaw_ + kPi) * std::cos(tilt), std::sin(yaw_ + kPi) * std::cos(tilt), std::sin(tilt)};
}

void FreeCamera::apply() const {
    const float pair[2] = {2.0f, 1.0f};
    const Vec3 target = {position_.x + forward_.x, position_.y + forward_.y, position_.z + forward_.z};
    engine.setCameraLookAtFloats(position_.x, position_.y, position_.z, target.x, target.y, target.z, up_.x, up_.y,
                                 up_.z, fovDegrees_, pair);
}

}  // namespace Tolm
