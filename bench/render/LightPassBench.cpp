// One light pass at 1280 x 720 (BM_LightPass): a four-cascade sun with PCF over a plane with
// ten boxes, each cascade's shadow map drawn first, and 50 unshadowed spots each covering
// about 1% of the screen, into the RGBA16F "Light" target over a G-buffer the depth pass
// filled once. Reference BM_FullScreenPass: one full-screen quad writing a constant into the
// same target. Both end with glFinish, so each iteration waits for its own drawing; the CPU
// time is the submitting thread's.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <array>
#include <array>
#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "render/BenchContext.h"
#include "render/DX9Context.h"
#include "render/RenderMesh.h"
#include "render/RenderTarget.h"
#include "render/RenderTexture.h"
#include "render/materials/Material.h"
#include "render/pipeline/FramePipeline.h"
#include "render/pipeline/LightPass.h"
#include "render/queue/RenderQueue.h"
#include "render/shaders/NamePool.h"

namespace {

using namespace Tolm_render;
namespace Gpu = Tolm::Gpu;
using Tolm::Vec3;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Quads of a mesh: origin and two edges each, with the face normal.
std::unique_ptr<RenderMesh> buildMesh(const std::vector<std::array<Vec3, 3>>& faces) {
    std::vector<Vec3> positions, normals;
    std::vector<Tolm::Vec2> uv;
    std::vector<int32_t> indices;
    for (const auto& f : faces) {
        // Each face adds four vertices of its own, so the second quad starts at 4 and gets the
        // indices 4, 5, 6, 4, 6, 7.
        const auto base = static_cast<int32_t>(positions.size());
        // The order of the two edges decides which way the face looks: (2, 0, 0) x (0, 2, 0) is
        // (0, 0, 4), so the cube's first face looks along +Z. Swapping them would turn the normal
        // round.
        Vec3 n = Tolm::cross(f[1], f[2]);
        n.normalize();
        // The corners go round the quad, so that the two triangles share the diagonal from corner
        // 0 to corner 2.
        for (const Vec3& p : {f[0], f[0] + f[1], f[0] + f[1] + f[2], f[0] + f[2]}) {
            positions.push_back(p);
            normals.push_back(n);
            uv.push_back({0, 0});
        }
        for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(base + i);
    }
    // The part and the mesh data only point into the local vectors, so they are good for the build
    // call below and not after this function returns.
    Loader::MeshPart part{indices.data(), static_cast<int32_t>(indices.size())};
    Loader::MeshData data;
    data.positions = positions.data();
    data.normals = normals.data();
    data.uv[0] = uv.data();
    data.vertexCount = static_cast<int32_t>(positions.size());
    data.parts = &part;
    data.partCount = 1;
    auto mesh = std::make_unique<RenderMesh>();
    return mesh->build(data) ? std::move(mesh) : nullptr;
}

// Everything the two passes draw with. The constructor returns at the first step that fails, and
// ready is set on its last line, so a half-made scene is never drawn.
struct LightScene {
    std::unique_ptr<FramePipeline> pipeline;
    std::unique_ptr<RenderQueue> queue;
    std::unique_ptr<RenderMesh> plane, cube;
    std::unique_ptr<Material> material;
    RenderTexture* white = nullptr;
    RenderTexture* destination = nullptr;
    // A deque because the queue is handed the address of each matrix as it is added: push_back
    // leaves the existing elements in place, where a growing vector would move them.
    std::deque<Tolm::Matrix34> worlds;
    bool ready = false;

    LightScene() {
        std::error_code error;
        // For a program at x/bin/bench this gives x/run. The working directory changes for the
        // whole process, so relative paths used afterwards start there.
        const auto run = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "run";
        if (error || chdir(run.c_str()) != 0 || !TolmBench::ensureDeviceContext()) return;
        RenderConfig config;
        chooseRenderConfig(dx9Context->probeFormats(), config);
        pipeline = std::make_unique<FramePipeline>(config);
        plane = buildMesh({{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}});
        cube = buildMesh({{Vec3{-1, -1, 1}, Vec3{2, 0, 0}, Vec3{0, 2, 0}},
                          {Vec3{1, -1, -1}, Vec3{-2, 0, 0}, Vec3{0, 2, 0}},
                          {Vec3{-1, -1, -1}, Vec3{0, 0, 2}, Vec3{0, 2, 0}},
                          {Vec3{1, -1, 1}, Vec3{0, 0, -2}, Vec3{0, 2, 0}},
                          {Vec3{-1, 1, 1}, Vec3{2, 0, 0}, Vec3{0, 0, -2}},
                          {Vec3{-1, -1, -1}, Vec3{2, 0, 0}, Vec3{0, 0, 2}}});
        white = dx9Context->createTexture(kTexture2D, 1, kTextureCpuWritable, 1, 1, "white");
        const uint32_t texel = 0xFFFFFFFFu;
        if (!plane || !cube || white == nullptr || !white->writePixels(&texel)) return;
        MaterialDesc desc;
        desc.properties = {{"shader", "mat_Common.fx"}, {"name", "bench"}};
        MaterialParam texture;
        texture.name = internName("TexDiffuse");
        texture.type = MaterialParam::kTexture;
        texture.texture.texture = white;
        desc.params = {texture};
        material = std::make_unique<Material>();
        if (!material->readDesc(desc)) return;
        material->requestPrograms();
        material->resolvePrograms();
        destination = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, kWidth, kHeight, "light bench");
        if (destination == nullptr) return;

        queue = std::make_unique<RenderQueue>(64, false);
        // Held over all the additions below and released before the queue is sorted.
        queue->lockBuffers();
        const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, 9, 12}, {0, 0, -14}, {0, 1, 0});
        const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, float(kWidth) / kHeight, 0.5f, 200.0f);
        // Set before the sun is added, because its cascades are fitted to the camera's frustum.
        queue->setCamera(&view, &projection, nullptr);

        Tolm::LightDesc sun;
        sun.type = Tolm::LightDesc::Directional;
        sun.direction = {-0.6f, -0.8f, -0.4f};
        // The vector above has length 1.08 (the root of 1.16). The position below relies on a unit
        // direction.
        sun.direction.normalize();
        sun.color = {0.8f, 0.7f, 0.6f};
        sun.intensity = 1.0f;
        sun.shadow = 4;
        sun.factor = 1.0f;
        sun.shadowNear = 0.1f;
        sun.range = 120.0f;
        sun.directional = 1;
        // 120 units back against the light's direction, about (66.8, 89.1, 44.6).
        sun.position = sun.direction * -120.0f;
        Tolm::Frustum views[6];
        int32_t count = 0;
        // The sun goes in before the meshes, since each shadow caster is registered under this id.
        const int32_t sunId = queue->addShadowLight(&sun, views, &count);

        // Adds a mesh twice under one matrix: as an item the camera sees and as a caster for the
        // sun.
        auto add = [&](const Tolm::Matrix34& world, RenderMesh* mesh) {
            worlds.push_back(world);
            queue->addMesh(&worlds.back(), mesh, 0, material.get(), nullptr, 1, 1, 1, 1, nullptr, 0);
            queue->addShadowCaster(sunId, &worlds.back(), mesh, 0, material.get(), nullptr, 1, 1, 1, 1, nullptr, 0, ~0u);
        };
        // Lays the unit quad flat: (u, v, 0) goes to (160u - 80, 0, 20 - 160v), so the ground
        // covers x from -80 to 80 and z from 20 to -140. The quad's +Z normal becomes +Y, facing
        // the sun.
        add(Tolm::Matrix34(160, 0, 0, -80, 0, 0, 1, 0, 0, -160, 0, 20), plane.get());
        for (int i = 0; i < 10; ++i) {
            // Two rows of five at z = -6 and z = -16, with x from -12 to 12. The cube reaches from
            // -1 to 1, so raising it by 1 stands it on the ground.
            const float x = -12.0f + 6.0f * float(i % 5), z = -6.0f - 10.0f * float(i / 5);
            add(Tolm::Matrix34(1, 0, 0, x, 0, 1, 0, 1, 0, 0, 1, z), cube.get());
        }
        // 50 unshadowed spots pointing down in a 10 x 5 grid over the ground in view.
        for (int i = 0; i < 50; ++i) {
            Tolm::LightDesc spot;
            spot.type = Tolm::LightDesc::Spot;
            // x runs from -18 to 18 in steps of 4 and z from -2 to -22 in steps of 5: spot 23
            // stands at (-6, 3, -12).
            spot.position = {-18.0f + 4.0f * float(i % 10), 3.0f, -2.0f - 5.0f * float(i / 10)};
            spot.direction = {0, -1, 0};
            spot.color = {1.0f, 0.6f, 0.3f};
            spot.intensity = 1.0f;
            spot.factor = 1.0f;
            spot.shadowNear = 0.1f;
            // From a height of 3 this reaches the ground with half a unit to spare.
            spot.range = 3.5f;
            spot.innerCone = 0.6f;
            spot.outerCone = 1.0f;
            queue->addShadowLight(&spot, views, &count);
        }
        queue->unlockBuffers();

        // One whole frame fills the G-buffer the light passes read.
        const ViewRect whole{0, 0, kWidth, kHeight};
        // The order matters: the target is selected and the queue sorted before the frame is
        // drawn, and endFrame closes it.
        pipeline->setTargetTexture(destination, -1);
        pipeline->sortQueue(queue.get());
        pipeline->renderFrame(whole, whole);
        pipeline->endFrame();
        ready = true;
    }
};

// Kept until the process ends: the device outlives every benchmark and is never torn down.
LightScene& scene() {
    static LightScene* instance = new LightScene;
    return *instance;
}

// Runs body once per iteration inside one frame of the scene's targets, glFinish after each.
template <class Body>
void runInFrame(benchmark::State& state, Body body) {
    // The first benchmark to get here builds the scene, outside its timed loop.
    LightScene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no GL device or shader database");
        return;
    }
    // Selected and sorted again because the end of a frame lets go of both. This is done once,
    // before the loop, so an iteration times only the body and the wait.
    s.pipeline->setTargetTexture(s.destination, -1);
    s.pipeline->sortQueue(s.queue.get());
    for (auto _ : state) {
        body(s);
        glFinish();
    }
    // One endFrame matches the one selection above, however many iterations ran. The bindings are
    // then dropped so that the next benchmark does not inherit them.
    s.pipeline->endFrame();
    dx9Context->unbindAll();
}

void BM_LightPass(benchmark::State& state) {
    const ViewRect whole{0, 0, kWidth, kHeight};
    runInFrame(state, [&](LightScene& s) {
        LightPass::drawLights(s.pipeline->lightPass(), *s.pipeline->targets(), whole, s.queue->lightList());
    });
}
BENCHMARK(BM_LightPass)->Unit(benchmark::kMillisecond);

void BM_FullScreenPass(benchmark::State& state) {
    runInFrame(state, [](LightScene& s) {
        FrameTargets& t = *s.pipeline->targets();
        // The same light buffer as the light pass writes, so the two times differ by the work and
        // not by the target.
        dx9Context->setRenderTargets(t.depth->surface(), t.light->surface(), nullptr, nullptr, nullptr, false);
        dx9Context->setViewport({0, 0, kWidth, kHeight}, 0.0f, 1.0f);
        dx9Context->setBlend(BlendState{});
        // With the depth and stencil tests off, no pixel of the quad is rejected by what the
        // earlier frame left in the depth buffer.
        dx9Context->setDepthTest(false, Gpu::Cmp::Always);
        dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                               Gpu::StencilOp::Keep, 0xFF);
        const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        fillScreen(color);
    });
}
BENCHMARK(BM_FullScreenPass)->Unit(benchmark::kMillisecond);

}  // namespace
