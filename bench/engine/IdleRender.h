#pragma once
// A renderer that does nothing on the device thread, for benchmarks of what the main thread
// pays per frame.
#include "frame/Engine.h"
#include "nullrender/NullRender.h"
#include "render/RenderWindow.h"
#include "render/queue/RenderQueue.h"

namespace Tolm::Bench {

class IdleQueue final : public Tolm_render::RenderQueue {
public:
    IdleQueue() : RenderQueue(0, false) {}
    void lockBuffers() override {}
    void unlockBuffers() override {}
    void reset() override {}
};

// Handed to the engine by its render factory. The device thread's per-frame calls record
// nothing, so a long run does not grow the call list or wait on its lock.
class IdleRender final : public Tolm_render::NullRender {
public:
    IdleRender() : NullRender(NotInstalled{}) {
        window.desc().width = 1280;
        window.desc().height = 720;
    }
    void setTargetWindow(Tolm_render::RenderWindow*) override {}
    void setTargetTexture(Tolm_render::RenderTexture*, int32_t) override {}
    void renderQueue(Tolm_render::RenderQueue*) override {}
    void present() override {}
    Tolm_render::RenderWindow* getWindow(int32_t index) override { return index == 0 ? &window : nullptr; }
    // Makes no textures, so the engine's white quad stays untextured.
    Tolm_render::IRenderTexture* createTexture(const Tolm_render::TextureDesc&) override { return nullptr; }
    Tolm_render::RenderQueue* createRenderQueue() override { return new IdleQueue; }

    Tolm_render::RenderWindow window;
};

// Starts the engine on the render (flags 0x102: threaded); false when it does not start.
// stopIdleEngine shuts it down and restores the real renderer's factory.
inline IdleRender*& installedIdleRender() {
    static IdleRender* render = nullptr;
    return render;
}
inline bool startIdleEngine(IdleRender& render) {
    installedIdleRender() = &render;
    Tolm::Engine::setRenderFactory([](const Tolm::RenderParams&) -> Tolm_render::IRender* { return installedIdleRender(); });
    Tolm::engine.flags = 0x102;
    return Tolm::engine.start(Tolm::EngineConfig{});
}
inline void stopIdleEngine() {
    Tolm::engine.shutdown();
    Tolm::Engine::setRenderFactory(nullptr);
    installedIdleRender() = nullptr;
}

}  // namespace Tolm::Bench
