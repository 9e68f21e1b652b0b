#pragma once
// The renderer on the device context: probes the device at initialisation, draws each filled
// queue through the frame pipeline on the device thread, presents, and recovers from a lost
// device. The emulation renderers add a final copy of the picture onto emulated handheld
// screens, turned by 0, 90, 180 or 270 degrees.
#include <atomic>
#include <cstdint>

#include "platform/gpu/GpuTypes.h"
#include "render/IRender.h"

namespace Tolm_render {

class Render_DX9 : public IRender {
public:
    Render_DX9() = default;

    // Makes the device context and the device, chooses the render configuration from what the
    // device renders to, and makes the frame pipeline. False when the device cannot be made.
    [[nodiscard]] virtual bool init(const Tolm::RenderParams& params);

    const Tolm::RenderParams& getParams() const override { return params_; }
    void shutdown() override;
    void takeDeviceThread() override;
    void setTargetWindow(RenderWindow* window) override;
    void setTargetTexture(RenderTexture* texture, int32_t face) override;
    // Device thread: the frame pipeline's pass sequence. With no target selected the set of
    // the previous frame is drawn into again; with none at all the frame is skipped.
    void renderQueue(RenderQueue* queue) override;
    // The single-pass path (object ids into the final target).
    virtual void renderQueueSimple(RenderQueue* queue);
    // Device thread. A lost device sleeps 100 ms here so that the frame loop does not spin.
    void present() override;
    RenderWindow* getWindow(int32_t index) override;
    Material* createMaterial(const MaterialDesc& desc) override;
    // 8 (sRGB reading) when the material's shader declares the parameter gamma-coded; 0 for an
    // index outside the description's parameters.
    int32_t getTextureFlags(const MaterialDesc& desc, int32_t index) override;
    IRenderTexture* createTextureFromFile(Tolm::IFile* file, int32_t flags) override;
    IRenderTexture* createTexture(const TextureDesc& desc) override;
    IRenderMesh* createMesh(const Loader::MeshData& data) override;
    RenderQueue* createRenderQueue() override;
    RenderEffect* createEffect(const char* name) override;
    const RenderCaps* getCaps() override;
    int32_t bytesPerPixel(int32_t engineFormat) override;
    // Main thread, at the start of a frame, while the device thread may still be presenting the
    // last one: whether the device lost at a present can be reset now.
    bool needsReset() override;
    // Device thread.
    void reset() override;

    [[nodiscard]] bool deviceLost() const { return deviceLost_; }

protected:
    // The device calls present and the reset pair go through (tests put results in).
    virtual Tolm::Gpu::Result presentDevice();
    virtual Tolm::Gpu::Result cooperativeLevel();
    [[nodiscard]] virtual bool resetContext();
    virtual void sleepWhileLost();
    // Selects the target of the next frame and takes the render mutex; false skips the frame.
    bool selectTarget();

    Tolm::RenderParams params_;
    RenderTexture* targetTexture_ = nullptr;
    RenderWindow* targetWindow_ = nullptr;
    int32_t targetFace_ = -1;
    // Set by a present on the device thread, read and cleared by needsReset on the main thread.
    std::atomic<bool> deviceLost_{false};

private:
    RenderCaps caps_{};
    bool loggedNoTarget_ = false;
    uint32_t presentFailures_ = 0;
};

class IRender_Emu {
public:
    virtual ~IRender_Emu() = default;
    // Draws the windows' pictures onto their emulated screens, presents them and forgets the
    // cached device state.
    virtual void presentEmulated(RenderWindow* first, RenderWindow* second, int32_t rotation) = 0;
};

// Two emulated screens (render mode 4).
class Render_3DSEmu : public Render_DX9, public IRender_Emu {
public:
    void presentEmulated(RenderWindow* first, RenderWindow* second, int32_t rotation) override;
};

// One generic emulated screen (render modes other than 0, 1 and 4).
class Render_GenericEmu : public Render_DX9, public IRender_Emu {
public:
    void presentEmulated(RenderWindow* first, RenderWindow* second, int32_t rotation) override;
};

// Copies the window's back buffer into its emulation texture and draws it, turned by the
// rotation (any value but 90, 180 and 270 draws as 0), into the emulation swap chain.
void drawEmulatedScreen(RenderWindow* window, int32_t rotation);
// Rotation 0 presents the window's own swap chain, 90, 180 and 270 its emulation swap chain;
// any other rotation presents nothing.
void presentEmulatedScreen(RenderWindow* window, int32_t rotation);
// Rotation 0 presents both windows' own swap chains (the second when given); any other
// rotation each window's emulation swap chain.
void presentEmulatedScreens(RenderWindow* first, RenderWindow* second, int32_t rotation);

}  // namespace Tolm_render
