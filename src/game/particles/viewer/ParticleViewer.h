#pragma once
// The particle viewer: one particle system, compiled from its sources, carried by a node of an
// animated background model, seen through a free, orbiting or scene camera, and recompiled on
// F5. Main thread only.
//
// Files under the data root R: R/particleEditorData/background.3dn (the model),
// R/particleEditorData/font.png and font.data (the label font), R/particleSource/<folder>/
// (the sources), and the configuration "data/configpatricleedit.txt".
//
// Keys, by virtual-key code, acted on in the fixed 10 ms step: W S A D move the free camera,
// Z X bring the orbit in and out, the middle pointer button turns either; presses of F5
// (reload), I (next camera mode), Space (reset the camera), O and P (slower, faster).
#include <memory>
#include <string>

#include "draw2d/BitmapFont.h"
#include "engine/math/Vector.h"
#include "game/particles/ParticleManager.h"
#include "game/particles/viewer/ParticleViewerConfig.h"
#include "scene/object/Object.h"

class ParticleViewer {
public:
    enum CameraMode : int { kFree = 0, kSpherical = 1, kScene = 2 };

    struct Camera {
        Tolm::Vec3 eye;
        Tolm::Vec3 forward;
        Tolm::Vec3 up;
        float fovDegrees = 60.0f;
    };

    // editorRoot stands for the development tree's "../../" and ends in "/".
    ParticleViewer(std::string dataRoot, std::string editorRoot,
                   std::string configPath = "data/configpatricleedit.txt");
    ~ParticleViewer();
    ParticleViewer(const ParticleViewer&) = delete;
    ParticleViewer& operator=(const ParticleViewer&) = delete;

    // Loads the model and the font, reads the configuration and builds the system; the first
    // fixed step is due at `now` (microseconds). False, with a message, when the configuration
    // names no particle folder.
    bool start(int64_t now);
    // One fixed step: animation, particles, camera input, commands, then the input pump.
    void fixedStep();
    // Runs the fixed steps due by `now`: a backlog of up to 2.5 s is caught up; a longer one is
    // dropped, no step runs on that call and the next is due one step later.
    void runDueSteps(int64_t now);
    // The scene of one frame into the current scene frame: the model, the camera, the
    // particles through the sink and the mode label.
    void drawScene(ParticleQuadSink& sink);
    Camera camera();

    CameraMode cameraMode() const { return mode_; }
    float orbitDistance() const { return distance_; }
    float animationTime() const { return time_; }
    float moveSpeed() const { return speed_; }
    const Tolm::Vec3& freePosition() const { return position_; }
    const ParticleViewerConfig& config() const { return config_; }
    const ParticleSystemDef& system() const { return system_; }
    ParticleManager& manager() { return manager_; }
    Tolm::Object& model() { return model_; }
    // The emitter's position now: the emitter node's, or the origin without one.
    Tolm::Vec3 emitterPosition();

private:
    Tolm::Matrix34 emitterTransform();
    void refreshInstance();
    void advanceTime();
    void steerCamera();
    void runCommands();
    void resetCamera();
    bool hasCameraNode();

    std::string dataRoot_;
    std::string editorRoot_;
    std::string configPath_;
    Tolm::Object model_;
    Tolm::BitmapFont font_;
    ParticleViewerConfig config_;
    ParticleSystemDef system_;
    ParticleManager manager_;
    ParticleEmitterInstance instance_;
    int64_t nextStep_ = 0;
    float time_ = 0.0f;
    CameraMode mode_ = kSpherical;
    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
    float distance_ = 0.0f;
    Tolm::Vec3 position_;
    float freeYaw_ = 0.0f;
    float freePitch_ = 0.0f;
    float speed_ = 1.0f;
};

// The particle run mode's viewer on the data root: starts the viewer and draws frames, ending
// each through endFrame, until the window is asked to close or the process to stop. 0 then; 1
// when the viewer does not start.
int runParticleViewer(const std::string& dataRoot, const std::string& editorRoot, void (*endFrame)(int flags));
