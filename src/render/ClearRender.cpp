// A renderer that only clears the target window and presents it: it lets the program open its
// window and show frames before the frame pipeline exists. Queues are accepted and ignored.
#include <SDL.h>

#include <atomic>

#include "engine/core/Log.h"
#include "render/CreateRender.h"
#include "render/DX9Context.h"
#include "render/RenderTexture.h"
#include "render/RenderWindow.h"
#include "render/TextureFormat.h"
#include "render/materials/Material.h"
#include "render/queue/RenderQueue.h"
#include "render/RenderMesh.h"

namespace Tolm_render {

namespace {

// Frames flow from setTargetWindow through renderQueue, which clears the target, to present. A
// failed present sets deviceLost_, which stops renderQueue from drawing until reset succeeds.
class ClearRender final : public IRender {
public:
    // On failure shutdown deletes the half-made context and nulls the global, so the methods that
    // test dx9Context see no context at all.
    bool create(const Tolm::RenderParams& params) {
        params_ = params;
        dx9Context = new DX9Context;
        if (!dx9Context->create(params)) {
            shutdown();
            return false;
        }
        dx9Context->device()->releaseThread();
        return true;
    }

    const Tolm::RenderParams& getParams() const override { return params_; }
    // Harmless when nothing was created or when called twice, because the global is nulled after
    // the delete.
    void shutdown() override {
        if (dx9Context == nullptr) return;
        dx9Context->shutdown();
        delete dx9Context;
        dx9Context = nullptr;
    }
    void takeDeviceThread() override {
        if (dx9Context && dx9Context->device()) dx9Context->device()->acquireThread();
    }
    void setTargetWindow(RenderWindow* window) override { target_ = window; }
    // Texture targets are not drawn to: with a null target renderQueue returns early until the
    // next setTargetWindow.
    void setTargetTexture(RenderTexture*, int32_t) override { target_ = nullptr; }
    void renderQueue(RenderQueue*) override {
        if (target_ == nullptr || target_->backBuffer() == nullptr || deviceLost_) return;
        dx9Context->setRenderTargets(target_->depthStencil(), target_->backBuffer(), nullptr, nullptr, nullptr, false);
        const RenderWindowDesc& desc = target_->getDesc();
        dx9Context->setViewport({0, 0, desc.width, desc.height}, 0.0f, 1.0f);
        dx9Context->clear(true, true, true, kFrameClearColour, 1.0f, 0);
    }
    // A good present returns at once. Otherwise the device counts as lost, and readyForReset_
    // turns true only when the device answers DeviceNotReset, so needsReset stays false while a
    // reset would still be too early.
    void present() override {
        if (deviceLost_) {
            // Nothing to show until the engine resets the device; do not spin.
            SDL_Delay(10);
        } else if (dx9Context->device()->present() == Tolm::Gpu::Result::Ok) {
            return;
        }
        deviceLost_ = true;
        readyForReset_ = dx9Context->device()->testCooperativeLevel() == Tolm::Gpu::Result::DeviceNotReset;
    }
    bool needsReset() override { return readyForReset_.load(); }
    // The flags are cleared only on success, so after a failed reset needsReset still answers true
    // and the caller can try again.
    void reset() override {
        if (dx9Context->reset()) {
            deviceLost_ = false;
            readyForReset_ = false;
        }
    }
    RenderWindow* getWindow(int32_t index) override { return dx9Context ? dx9Context->getWindow(index) : nullptr; }
    Material* createMaterial(const MaterialDesc& desc) override {
        auto* material = new Material;
        (void)material->readDesc(desc);
        return material;
    }
    IRenderTexture* createTextureFromFile(Tolm::IFile* file, int32_t flags) override {
        return dx9Context->createTextureFromFile(file, flags);
    }
    IRenderTexture* createTexture(const TextureDesc& desc) override {
        return dx9Context->createTexture(desc.type, desc.format, desc.flags, desc.width, desc.height, nullptr);
    }
    // A mesh that fails to build is logged but still returned, so callers get a non-null object
    // either way.
    IRenderMesh* createMesh(const Loader::MeshData& data) override {
        auto* mesh = new RenderMesh;
        if (!mesh->build(data)) Tolm::logError(Tolm::engineLog, "A mesh could not be built\n");
        return mesh;
    }
    // No pipeline reads the queue, so the programs it could preload are not asked for.
    RenderQueue* createRenderQueue() override { return new RenderQueue(config.quadCapacity, false); }
    const RenderCaps* getCaps() override {
        caps_ = {{1, 0, 1, 1, 1}};
        return &caps_;
    }
    int32_t bytesPerPixel(int32_t engineFormat) override { return engineBytesPerPixel(engineFormat); }

private:
    Tolm::RenderParams params_;
    RenderWindow* target_ = nullptr;
    RenderCaps caps_{};
    bool deviceLost_ = false;  // device thread
    // Atomic, so needsReset may be polled from a thread other than the one that presents.
    std::atomic<bool> readyForReset_{false};
};

ClearRender theRender;

}  // namespace

// The renderer is a static object, so the caller must not delete the result. It is installed only
// after create succeeded; on failure setRender is not called.
IRender* createRender(const Tolm::RenderParams& params) {
    if (!theRender.create(params)) return nullptr;
    setRender(&theRender);
    return &theRender;
}

}  // namespace Tolm_render
