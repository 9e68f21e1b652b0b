#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/frame/Engine.h"
#include "engine/frame/RenderView.h"
#include "render/IRender.h"
#include "render/RenderWindow.h"
#include "render/queue/RenderQueue.h"

// What the engine's frame hand-off costs the main thread: each frame waits for the device
// runner to finish the previous frame's two tasks, then queues the next two. The reference is
// the same exchange built directly on std::mutex and std::condition_variable.
namespace {

class IdleQueue final : public Tolm_render::RenderQueue {
public:
    IdleQueue() : RenderQueue(0, false) {}
    void lockBuffers() override {}
    void unlockBuffers() override {}
    void reset() override {}
};

class IdleRender final : public Tolm_render::IRender {
public:
    IdleRender() {
        window.desc().width = 1280;
        window.desc().height = 720;
    }
    const Tolm::RenderParams& getParams() const override { return params; }
    void shutdown() override {}
    void setTargetWindow(Tolm_render::RenderWindow*) override {}
    void setTargetTexture(Tolm_render::RenderTexture*, int32_t) override {}
    void renderQueue(Tolm_render::RenderQueue*) override {}
    void present() override {}
    Tolm_render::RenderWindow* getWindow(int32_t index) override { return index == 0 ? &window : nullptr; }
    Tolm_render::Material* createMaterial(const Tolm_render::MaterialDesc&) override { return nullptr; }
    Tolm_render::IRenderTexture* createTextureFromFile(Tolm::IFile*, int32_t) override { return nullptr; }
    Tolm_render::IRenderTexture* createTexture(const Tolm_render::TextureDesc&) override { return nullptr; }
    Tolm_render::IRenderMesh* createMesh(const Loader::MeshData&) override { return nullptr; }
    Tolm_render::RenderQueue* createRenderQueue() override { return new IdleQueue; }
    const Tolm_render::RenderCaps* getCaps() override { return &caps; }
    int32_t bytesPerPixel(int32_t) override { return 4; }

    Tolm_render::RenderWindow window;
    Tolm::RenderParams params;
    Tolm_render::RenderCaps caps{};
};

IdleRender* idleRender = nullptr;
Tolm_render::IRender* makeIdleRender(const Tolm::RenderParams&) { return idleRender; }

}  // namespace

static void BM_FrameHandOff(benchmark::State& state) {
    IdleRender render;
    idleRender = &render;
    Tolm::Engine::setRenderFactory(&makeIdleRender);
    Tolm::engine.flags = 0x102;
    if (!Tolm::engine.start(Tolm::EngineConfig{})) {
        state.SkipWithError("the engine did not start");
        return;
    }
    for (auto _ : state) {
        Tolm::engine.beginFrame(&Tolm::renderViews[0], 0);
        Tolm::engine.endFrame(6);
    }
    Tolm::engine.shutdown();
    Tolm::Engine::setRenderFactory(nullptr);
}
BENCHMARK(BM_FrameHandOff);

static void BM_CondVarPingPong(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable workAvailable, listEmpty;
    std::deque<int> jobs;
    bool quit = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            workAvailable.wait(lock, [&] { return quit || !jobs.empty(); });
            if (quit) return;
            lock.unlock();
            // An empty job.
            lock.lock();
            jobs.pop_front();
            if (jobs.empty()) listEmpty.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        listEmpty.wait(lock, [&] { return jobs.empty(); });
        jobs.push_back(1);
        jobs.push_back(2);
        workAvailable.notify_one();
    }
    {
        std::lock_guard lock(mutex);
        quit = true;
    }
    workAvailable.notify_one();
    worker.join();
}
BENCHMARK(BM_CondVarPingPong);
