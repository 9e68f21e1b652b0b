// The renderer on a device thread of the test's own: 300 frames drawn and presented through
// SDL while the main thread fills the other of two queues, as the engine alternates them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "FrameFixture.h"
#include "loader/Records.h"
#include "render/CreateRender.h"
#include "render/DeferredRelease.h"
#include "render/RenderMesh.h"
#include "render/RenderTexture.h"
#include "render/Render_DX9.h"
#include "render/materials/Material.h"
#include "render/queue/RenderQueue.h"
#include "render/shaders/NamePool.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

using FrameThreadTest = OwnContextTest;

// One mutex, one condition variable and the single slot pending carry both directions of the
// handover: the main thread puts a filled queue in the slot, and the device thread empties it
// after presenting. At most one frame is being drawn while the next is filled.
TEST_F(FrameThreadTest, DeviceThreadDrawsWhileTheMainThreadFills) {
    constexpr int kFrames = 300;
    IRender* render = createRender(params_);
    ASSERT_NE(render, nullptr);
    render->takeDeviceThread();
    RenderQueue* queues[2] = {render->createRenderQueue(), render->createRenderQueue()};

    static const Tolm::Vec3 positions[3] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    static const Tolm::Vec3 normals[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    static const Tolm::Vec2 uv[3] = {};
    static const int32_t indices[3] = {0, 1, 2};
    static const Loader::MeshPart part{indices, 3};
    Loader::MeshData data;
    data.positions = positions;
    data.normals = normals;
    data.uv[0] = uv;
    data.vertexCount = 3;
    data.parts = &part;
    data.partCount = 1;
    auto* mesh = static_cast<RenderMesh*>(render->createMesh(data));
    TextureDesc textureDesc{1, 1, kTextureCpuWritable, 1, 1};
    auto* white = static_cast<RenderTexture*>(render->createTexture(textureDesc));
    const uint32_t whitePixel = 0xFFFFFFFF;
    ASSERT_TRUE(white->writePixels(&whitePixel));
    MaterialDesc desc;
    desc.properties = {{"shader", "mat_Common.fx"}, {"name", "thread"}};
    MaterialParam texture;
    texture.name = internName("TexDiffuse");
    texture.type = MaterialParam::kTexture;
    texture.texture.texture = white;
    desc.params = {texture};
    Material* material = render->createMaterial(desc);
    material->requestPrograms();
    material->resolvePrograms();
    render->setTargetWindow(render->getWindow(0));

    std::mutex mutex;
    std::condition_variable changed;
    RenderQueue* pending = nullptr;  // handed to the device thread
    bool done = false;
    int drawn = 0;
    // The main thread gives the device up before the worker starts and acquires it; after the join
    // the order is reversed, so the cleanup runs with the device back on the main thread.
    dx9Context->device()->releaseThread();
    std::thread device([&] {
        dx9Context->device()->acquireThread();
        for (;;) {
            RenderQueue* queue = nullptr;
            {
                std::unique_lock lock(mutex);
                // The predicate covers a queue handed over before this wait began, as well as
                // spurious wake-ups.
                changed.wait(lock, [&] { return pending != nullptr || done; });
                // Tests the slot, not done, so a queue still waiting would be drawn before the
                // loop ends.
                if (pending == nullptr) break;
                queue = pending;
            }
            // Drawing runs outside the mutex, so the main thread can fill the other queue
            // meanwhile; pending stays set and holds back the next handover.
            queue->lockBuffers();
            queue->unlockBuffers();
            render->renderQueue(queue);
            render->present();
            deferredReleaseFrameDone();
            std::lock_guard lock(mutex);
            // Emptying the slot only after present tells the main thread that this queue is free
            // again; clearing it on pickup would let a queue be reset while it is drawn.
            pending = nullptr;
            ++drawn;
            changed.notify_all();
        }
        dx9Context->device()->releaseThread();
    });

    // addMesh is given addresses into these arrays, so each queue has its own set, sized once so
    // that no element moves.
    std::vector<Tolm::Matrix34> worlds[2];
    worlds[0].resize(64);
    worlds[1].resize(64);
    const Tolm::Matrix34 view;
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.2f, 1.0f, 1.0f, 100.0f);
    for (int frame = 0; frame < kFrames; ++frame) {
        // Needs no lock: frame 5 takes queue 1, last used by frame 3, whose drawing ended before
        // frame 4 could be handed over.
        RenderQueue* queue = queues[frame % 2];
        queue->reset();
        queue->setCamera(&view, &projection, nullptr);
        const int32_t viewport[4] = {0, 0, kSize, kSize};
        queue->setViewport(viewport);
        for (int i = 0; i < 64; ++i) {
            // An 8 by 8 grid: i = 9 gives column 1, row 1, so x and y are -2.5; frame 13 shifts x
            // by 0.03.
            worlds[frame % 2][i].setTranslation({static_cast<float>(i % 8) - 3.5f + 0.01f * static_cast<float>(frame % 10),
                                                 static_cast<float>(i / 8) - 3.5f, -10.0f});
            queue->addMesh(&worlds[frame % 2][i], mesh, 0, material, nullptr, 1, 1, 1, 1, nullptr, 0);
        }
        queue->addLine({0, 0, -5}, {1, 1, -5}, {1, 0, 0, 1}, {0, 1, 0, 1}, 0);
        // Hand it over once the device thread has taken the previous one.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return pending == nullptr; });
        pending = queue;
        changed.notify_all();
    }
    {
        std::unique_lock lock(mutex);
        // Waits until the last frame is presented, then sets done under the mutex so the worker
        // cannot miss the wake-up.
        changed.wait(lock, [&] { return pending == nullptr; });
        done = true;
        changed.notify_all();
    }
    device.join();
    dx9Context->device()->acquireThread();
    // Reading drawn without the mutex is sound because the join has ended its only writer.
    EXPECT_EQ(drawn, kFrames);

    delete queues[0];
    delete queues[1];
    delete material;
    deferredRelease(mesh);
    deferredRelease(white);
    deferredReleaseFrameDone();
    deferredReleaseFrameDone();
    render->shutdown();
    delete render;
    setRender(nullptr);
}

}  // namespace
}  // namespace Tolm_render::Test
