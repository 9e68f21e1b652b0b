#pragma once
// The engine object: the one place where the game asks for frames. It makes the renderer,
// lends the game a render queue to fill between beginFrame and endFrame, and hands each
// finished queue to the device runner, which does every per-frame device call. The main
// thread fills the next queue while the device thread draws and presents the previous one;
// at most one frame is in flight. It also keeps the camera the scene and the projection
// helpers read.
//
// Threads: every operation is called on the main thread. The device runner runs "init A",
// "init B", "Render current RQ", "Remote Present", resets and the final shutdown.
#include <cstdint>

#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"
#include "render/RenderParams.h"

namespace Tolm_render {
class IRender;
class IRenderQueue;
class IRenderTexture;
class IRenderWindow;
}  // namespace Tolm_render

namespace Tolm {

class RenderView;

// The argument of Engine::start: the descriptions of the two render windows (the second of
// size 0), the orientation word and the renderer kind.
struct EngineConfig {
    Tolm_render::RenderWindowDesc windows[2];
    int32_t orientation = 0;
    int32_t rendererKind = 0;
};

// Engine flag word bits.
enum EngineFlags : uint32_t {
    kEngineVerticalSync = 0x1,
    kEngineFlagBit1 = 0x2,
    kEngineFlagBit2 = 0x4,
    kEngineFullScreen = 0x8,
    kEngineResizable = 0x10,
    kEngineThreaded = 0x100,
    kEnginePreloadShaders = 0x200,
};

// endFrame flags.
enum FrameEndFlags : int {
    kFrameKeep = 1,     // later frames before the next present draw over this one
    kFrameUnused = 2,
    kFramePresent = 4,
};

class Engine {
public:
    using RenderFactory = Tolm_render::IRender* (*)(const RenderParams& params);

    // Makes the renderer (through the factory; the real one unless a test installed another),
    // binds the render views, makes the white texture and starts both runners. False, logged,
    // when no renderer can be made, and when the system refuses a runner's thread (the renderer
    // is then shut down again).
    [[nodiscard]] bool start(const EngineConfig& config);
    // At a normal exit: the renderer's shutdown runs as the device runner's last task, then
    // both runners stop and the queues are freed.
    void shutdown();

    // Takes the queue to fill and opens the scene frame. Callers pass render view 0 and mode 0.
    bool beginFrame(RenderView* view, int mode);
    // Ends the scene frame and hands the queue to the device runner; presents with
    // kFramePresent. Flags are FrameEndFlags.
    void endFrame(int endFlags);
    void endFrameOptions(bool present, bool noKeep, int ignored, int extra);
    void present();
    // The render size of the frame's view; outside a frame, that of view 0.
    void viewportSize(int& width, int& height) const;

    void setCamera(const Matrix44& projection, const Matrix34& view, const float pair[2]);
    void setCameraLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, float fovDegrees, const float pair[2],
                         float zNear, float zFar);
    void setCameraLookAtFloats(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                               float upX, float upY, float upZ, float fovDegrees, const float pair[2]);
    void resetOrientation(int word);

    // Runs a size change of a render window on the device runner, where the device lives.
    void resizeWindow(Tolm_render::IRenderWindow* window, int width, int height);

    // Tests install a renderer of their own; null restores the real one.
    static void setRenderFactory(RenderFactory factory);

    Tolm_render::IRender* render = nullptr;
    Tolm_render::IRenderQueue* currentQueue = nullptr;
    Tolm_render::IRenderQueue* fillQueue = nullptr;
    Tolm_render::IRenderQueue* secondQueue = nullptr;
    // Low byte: whether this frame keeps its picture; high byte: some frame since the last
    // present did.
    uint16_t queueFlags = 0;
    uint32_t flags = 0x206;
    int orientation = 1;
    RenderView* view = nullptr;
    Matrix44 projection;
    Matrix34 viewMatrix;
    float cameraPair[2] = {0.0f, 0.0f};
    // Game time in seconds, advanced at every present.
    float frameSeconds = 0.0f;
    float timeScale = 1.0f;

private:
    void selectFrameQueue();
    void submitFrame();
    void resetDeviceIfNeeded();

    bool pendingSwitch_ = false;
    bool threaded_ = false;
    // The first frame counts as following a present, so the deferred-release slots flagged
    // per frame stay paired with the presents that free them.
    bool presentedSinceLastEnd_ = true;
    bool hasPresented_ = false;
    uint64_t lastPresentMicros_ = 0;
    Tolm_render::IRenderTexture* whiteTexture_ = nullptr;
    int arenaIndex_ = 0;
};

extern Engine engine;

}  // namespace Tolm
