#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/IdleRender.h"
#include "frame/Engine.h"
#include "render/RenderView.h"

// What the engine's frame hand-off costs the main thread: each frame waits for the device
// runner to finish the previous frame's two tasks, then queues the next two. The reference is
// the same exchange built directly on std::mutex and std::condition_variable.
static void BM_FrameHandOff(benchmark::State& state) {
    Tolm::Bench::IdleRender render;
    if (!Tolm::Bench::startIdleEngine(render)) {
        state.SkipWithError("the engine did not start");
        return;
    }
    for (auto _ : state) {
        Tolm::engine.beginFrame(&Tolm::renderViews[0], 0);
        Tolm::engine.endFrame(6);
    }
    Tolm::Bench::stopIdleEngine();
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
