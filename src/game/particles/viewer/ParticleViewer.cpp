/*
 * Shows one particle system in motion on an animated background model. The run loop draws a frame,
 * then runs the 10 ms steps that have come due; each step moves the animation time, carries the
 * emitter along, updates the particles and handles input. The animation time is the shared state:
 * the model's pose, the emitter's place and the scene camera are all taken at it. start() must
 * succeed before the first step or frame.
 */
#include "game/particles/viewer/ParticleViewer.h"

#include <cmath>
#include <cstdio>

#include "app/Program.h"
#include "app/StopSignal.h"
#include "draw2d/Image.h"
#include "engine/core/Clock.h"
#include "engine/files/FileSystem.h"
#include "engine/math/PositiveFinite.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "game/particles/ParticleImageSink.h"
#include "game/particles/ParticleRebuild.h"
#include "input/Input.h"
#include "platform/window/WindowMessages.h"

namespace {

using Tolm::Vec3;

constexpr float kStartPitch = 0.31415927f;
constexpr float kStartDistance = 10.0f;
// Just short of a quarter turn (about 1.5708), so the orbiting view does not line up with its
// fixed z up vector.
constexpr float kPitchLimit = 1.5677963f;
const Vec3 kFreeStart{-10.0f, 0.0f, 10.0f};
constexpr int64_t kStepMicroseconds = 10000;
// As in the game's run loop: a backlog beyond this is dropped rather than caught up.
constexpr int64_t kMaxBacklogMicroseconds = 2500000;
// The middle pointer button turns the camera.
constexpr uint8_t kTurnButton = 4;
constexpr unsigned kKeyF5 = 0x74;
constexpr int kAlphaBlend = 1;

// Down now but not before, so a key that is held gives one press; held() repeats for as long as
// the key is down.
bool pressed(unsigned key) { return Tolm::keyDown(key) != 0 && Tolm::keyWasDown(key) == 0; }
bool held(unsigned key) { return Tolm::keyDown(key) != 0; }

// Unit vector with z up: yaw 0 and pitch 0 look along +x.
Vec3 freeForward(float yaw, float pitch) {
    return {std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)};
}
// The forward vector turned a further quarter turn in pitch, so the two stay perpendicular at any
// angle. At yaw 0 and pitch 0 it is +z.
Vec3 freeUp(float yaw, float pitch) {
    return {-std::cos(yaw) * std::sin(pitch), -std::sin(yaw) * std::sin(pitch), std::cos(pitch)};
}

const char* modeLabel(ParticleViewer::CameraMode mode) {
    switch (mode) {
    case ParticleViewer::kFree: return "Camera Mode(TAB): FREE";
    case ParticleViewer::kSpherical: return "Camera Mode(TAB): SPHERICAL";
    default: return "Camera Mode(TAB): KAMERA ZE SCENY";
    }
}

}  // namespace

ParticleViewer::ParticleViewer(std::string dataRoot, std::string editorRoot, std::string configPath)
    : dataRoot_(std::move(dataRoot)),
      editorRoot_(std::move(editorRoot)),
      configPath_(std::move(configPath)),
      pitch_(kStartPitch),
      distance_(kStartDistance),
      position_(kFreeStart) {}

ParticleViewer::~ParticleViewer() {
    // The system leaves the manager before its images are released; the emitter definitions hold
    // image pointers they do not own.
    manager_.removeSystem(system_.name);
    releaseParticleImages(system_);
}

// The order matters: the model is loaded first because the configuration looks the emitter node up
// in it, and the configuration gives the folder to build. A missing model or a failed build does
// not stop the viewer; a configuration that fails does.
bool ParticleViewer::start(int64_t now) {
    const std::string editorData = dataRoot_ + "/particleEditorData/";
    std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(editorData + "background.3dn", 3));
    if (file) (void)model_.load(file.get(), 0, nullptr);
    else std::printf("particleViewer - no background model %sbackground.3dn\n", editorData.c_str());
    (void)model_.isReady();
    (void)font_.load((editorData + "font.png").c_str(), (editorData + "font.data").c_str());

    if (!readParticleViewerConfig(model_, config_, configPath_)) return false;
    time_ = config_.rangeStart;
    (void)rebuildParticleSystem(system_, manager_, dataRoot_ + "/particleSource/" + config_.folder, instance_,
                                editorRoot_);
    refreshInstance();
    nextStep_ = now;
    return true;
}

Tolm::Matrix34 ParticleViewer::emitterTransform() {
    // Without an emitter node the emitter stays at the origin; a model's all-zero answer
    // would flatten every launch direction.
    if (config_.emitterNode < 0) return Tolm::Matrix34();
    return model_.getNodeTransform(config_.emitterNode, time_);
}

Vec3 ParticleViewer::emitterPosition() { return emitterTransform().column(3); }

void ParticleViewer::refreshInstance() {
    // The live record is looked up by id on each call, so no pointer is kept across a rebuild;
    // when there is none, nothing happens.
    if (ParticleEmitterInstance* live = manager_.findInstance(instance_.id)) live->transform = emitterTransform();
}

bool ParticleViewer::hasCameraNode() {
    return model_.isReady() && model_.findNode(config_.cameraNode.c_str()) >= 0;
}

// The scene camera has nothing to reset, since it comes from the model's node. The move speed is
// kept in every mode.
void ParticleViewer::resetCamera() {
    if (mode_ == kSpherical) {
        yaw_ = 0.0f;
        pitch_ = kStartPitch;
        distance_ = kStartDistance;
    } else if (mode_ == kFree) {
        freeYaw_ = 0.0f;
        freePitch_ = 0.0f;
        position_ = kFreeStart;
    }
}

void ParticleViewer::advanceTime() {
    const float span = config_.rangeEnd - config_.rangeStart;
    // An empty (or unreadable) range holds the time where it starts.
    if (!Tolm::positiveFinite(span)) {
        time_ = std::isfinite(config_.rangeStart) ? config_.rangeStart : 0.0f;
        return;
    }
    // Time counts model frames and a step is a hundredth of a second: at 30 fps it adds 0.3.
    time_ += model_.fps() / 100.0f;
    // Going back by the span keeps the overshoot: in the range 10 to 20, 20.2 becomes 10.2, not
    // 10.
    if (time_ > config_.rangeEnd) time_ -= span;
    // A step longer than the range is still past the end after going back once.
    if (time_ > config_.rangeEnd) time_ = config_.rangeStart + std::fmod(time_ - config_.rangeStart, span);
}

void ParticleViewer::steerCamera() {
    const bool turning = (Tolm::pointerButtons(0) & kTurnButton) != 0;
    const float dx = Tolm::pointerDeltaX(0);
    const float dy = Tolm::pointerDeltaY(0);
    if (mode_ == kFree) {
        // Taken before the turn below, so a move in this step follows the direction the camera had
        // at its start.
        const Vec3 forward = freeForward(freeYaw_, freePitch_);
        const Vec3 side = Tolm::cross(forward, freeUp(freeYaw_, freePitch_));
        if (held('W')) position_ = position_ + forward * speed_;
        if (held('S')) position_ = position_ - forward * speed_;
        if (held('D')) position_ = position_ + side * speed_;
        if (held('A')) position_ = position_ - side * speed_;
        if (turning) {
            freeYaw_ -= dx;
            // No limit is needed here: freeUp turns with the pitch, so up and forward stay
            // perpendicular even past the vertical.
            freePitch_ -= dy;
        }
    } else if (mode_ == kSpherical) {
        if (turning) {
            yaw_ += dx / 5.0f;
            pitch_ = std::fmax(-kPitchLimit, std::fmin(kPitchLimit, pitch_ + dy / 5.0f));
        }
        if (held('Z')) distance_ -= 0.1f;
        if (held('X')) distance_ += 0.1f;
        // The eye must not reach the target, where the view direction would have no length.
        if (distance_ < 1.0f) distance_ = 1.0f;
    }
}

void ParticleViewer::runCommands() {
    if (pressed(kKeyF5)) {
        // Read into a separate record because reading resets what it fills; a failed reload thus
        // leaves the running configuration and system as they were.
        ParticleViewerConfig reread;
        if (readParticleViewerConfig(model_, reread, configPath_)) {
            // The time is not reset. advanceTime brings one past the new end back: at 30 fps, 100
            // in a new range of 0 to 10 goes to 100.3, 90.3 and then 0.3.
            config_ = reread;
            (void)reloadParticleSystem(manager_, dataRoot_ + "/particleSource/" + config_.folder, system_, instance_,
                                       editorRoot_);
            refreshInstance();
        }
    }
    if (pressed('I')) {
        mode_ = static_cast<CameraMode>((mode_ + 1) % 3);
        // Without the scene's camera node the scene mode is passed over.
        if (mode_ == kScene && !hasCameraNode()) mode_ = kFree;
    }
    if (pressed(Tolm::VKey::kSpace)) resetCamera();
    // O and P undo each other: from 1, O gives 0.2 and P gives 5.
    if (pressed('O')) speed_ *= 0.2f;
    if (pressed('P')) speed_ /= 0.2f;
}

// The time moves first because the emitter transform is read at it, and the emitter moves before
// the update so that the particles are updated with its new place. Commands follow the steering,
// so a new camera mode is steered from the next step on.
void ParticleViewer::fixedStep() {
    advanceTime();
    refreshInstance();
    // In seconds; it must match kStepMicroseconds, or the particles run at another pace than the
    // clock.
    manager_.update(0.01f);
    steerCamera();
    runCommands();
    (void)Tolm::pointerWheel(0);
    Tolm::pumpMessages();
}

void ParticleViewer::runDueSteps(int64_t now) {
    // After a stall (a debugger, a suspended machine) catching up step by step would hold the
    // viewer, undrawn and deaf to a close, for about as long as the stall, and for good once a
    // step costs more than the 10 ms it covers.
    if (now - nextStep_ > kMaxBacklogMicroseconds) {
        nextStep_ = now + kStepMicroseconds;
        return;
    }
    while (nextStep_ <= now) {
        // Adding to the due time, not to now, carries the remainder over. Due at 0 and called at
        // 25000, this runs three steps and leaves the next due at 30000.
        nextStep_ += kStepMicroseconds;
        fixedStep();
    }
}

// The forward vector may have any length: in the orbit it is as long as the distance. The field of
// view stays at its default except in the scene mode, where the node's camera sets it.
ParticleViewer::Camera ParticleViewer::camera() {
    Camera c;
    if (mode_ == kFree) {
        c.eye = position_;
        c.forward = freeForward(freeYaw_, freePitch_);
        c.up = freeUp(freeYaw_, freePitch_);
    } else if (mode_ == kSpherical) {
        const Vec3 target = emitterPosition();
        // Unit vector from the emitter to the eye. The starting pitch and distance put the eye
        // about 9.5 along x and 3.1 above the emitter.
        const Vec3 offset{std::cos(pitch_) * std::cos(yaw_), std::cos(pitch_) * std::sin(yaw_), std::sin(pitch_)};
        c.eye = target + offset * distance_;
        c.forward = target - c.eye;
        c.up = {0.0f, 0.0f, 1.0f};
    } else {
        Tolm::Matrix44 view;
        model_.getCameraFromNode(time_, config_.cameraNode.c_str(), &view, &c.fovDegrees, 0.0f);
        // In this matrix the fourth column is the eye, the first the view direction and the third
        // up.
        c.eye = {view.m[0][3], view.m[1][3], view.m[2][3]};
        c.forward = {view.m[0][0], view.m[1][0], view.m[2][0]};
        c.up = {view.m[0][2], view.m[1][2], view.m[2][2]};
    }
    return c;
}

void ParticleViewer::drawScene(ParticleQuadSink& sink) {
    model_.drawAt(0, 0, 0, 0, 0, 0, time_, nullptr, 1.0f, 1, 1, 1, 1, nullptr, 0);
    refreshInstance();
    const Camera c = camera();
    const float pair[2] = {2.0f, 1.0f};
    Tolm::engine.setCameraLookAt(c.eye, c.eye + c.forward, c.up, c.fovDegrees, pair, 0.1f, 3000.0f);
    // Normalized in a copy for the particle matrix; the look-at call above needs just a point
    // ahead of the eye.
    Tolm::Vec3 forward = c.forward;
    forward.normalize();
    // The particles read the view direction from the first column and the eye from the fourth.
    const Tolm::Matrix34 view(forward.x, 0, c.up.x, c.eye.x, forward.y, 0, c.up.y, c.eye.y, forward.z, 0, c.up.z,
                              c.eye.z);
    manager_.draw(view, sink);
    // The label stands 0.02 from the top left corner and 0.05 high in screen units (0 to 1 over
    // the screen), which the font's view coordinates (-aspect to aspect, -1 to 1) double.
    const float aspect = Tolm::viewAspect();
    float extent[2];
    // At an aspect of 1.5 the label starts at x = -1.44 and y = -0.96 and is 0.1 high.
    font_.drawText(extent, modeLabel(mode_), (2.0f * 0.02f - 1.0f) * aspect, 2.0f * 0.02f - 1.0f, 0.0f, 2.0f * 0.05f,
                   1.0f, 1, 1, 1, 1, kAlphaBlend);
}

int runParticleViewer(const std::string& dataRoot, const std::string& editorRoot, void (*endFrame)(int flags)) {
    ParticleViewer viewer(dataRoot, editorRoot);
    if (!viewer.start(static_cast<int64_t>(Tolm::clock()))) return 1;
    ParticleImageSink sink;
    while (!Tolm::closeRequested() && !Tolm::stopRequested()) {
        Tolm::engine.beginFrame(&Tolm::renderViews[0], 0);
        viewer.drawScene(sink);
        endFrame(Tolm::kFramePresent | Tolm::kFrameUnused);
        // Steps run after the frame has ended, so the first frame shows the state start() left,
        // and a slow frame is made up for by several steps here.
        viewer.runDueSteps(static_cast<int64_t>(Tolm::clock()));
    }
    return 0;
}
