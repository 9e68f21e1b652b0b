// One frame of 1,000 draws of a one-part model at different world matrices, a quarter of them
// outside the view, through the scene frame collector from begin to end into a render queue.
// BM_BareInstanceLoop puts the same matrices through the same arithmetic in one plain loop:
// world x node transform, the bounding sphere against the six frustum planes, and world x
// decode matrix written to a plain array of draw records.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/math/Frustum.h"
#include "engine/math/Matrix44.h"
#include "render/queue/RenderQueue.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/SceneResources.h"
#include "scene/SimpleScene.h"

namespace {

constexpr int kDraws = 1000;

struct FrameScene {
    Tolm::SimpleScene scene;
    Tolm::SceneMesh mesh;
    Tolm::SceneMaterial material;
    Tolm::SimpleScene_Internal::SimpleObject* object = nullptr;
    std::vector<Tolm::Matrix34> worlds;
    Tolm::Matrix34 view;
    Tolm::Matrix44 projection;

    FrameScene() {
        mesh.sphere = {Tolm::Vec3{0, 0, 0}, 1.0f};
        mesh.decode.m[0][0] = mesh.decode.m[1][1] = mesh.decode.m[2][2] = 2.0f;
        material.name = "paint";
        object = scene.addNode<Tolm::SimpleScene_Internal::SimpleObject>();
        object->mesh = &mesh;
        object->partMaterials = {&material};
        object->setRestTransform(Tolm::Vec3{0, 0, 1}, 1.0f, Tolm::Quat());
        view = Tolm::lookAtMatrix34({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
        projection = Tolm::perspectiveDegrees(90.0f, 1.0f, 0.5f, 500.0f);
        Tolm::sceneCamera().set(view, projection, {0.5f, 500.0f});
        // Every fourth draw sits behind the camera.
        for (int i = 0; i < kDraws; ++i) {
            Tolm::Matrix34 world;
            world.m[0][3] = static_cast<float>(i % 20) - 10.0f;
            world.m[1][3] = static_cast<float>((i / 20) % 10) - 5.0f;
            world.m[2][3] = i % 4 == 3 ? 30.0f : -20.0f - static_cast<float>(i / 200);
            worlds.push_back(world);
        }
    }
    ~FrameScene() { object->partMaterials.clear(); }
};

FrameScene& frameScene() {
    static FrameScene scene;
    return scene;
}

void BM_SceneFrameCollect(benchmark::State& state) {
    FrameScene& fixture = frameScene();
    Tolm_render::RenderQueue queue(0, false);
    Tolm::SceneArena arena;
    const float white[4] = {1, 1, 1, 1};
    for (auto _ : state) {
        queue.reset();
        Tolm::SimpleScene_Internal::SimpleFrame::begin(&arena, &queue);
        for (const Tolm::Matrix34& world : fixture.worlds) {
            fixture.scene.draw(world, 0.0f, nullptr, white, nullptr, 0, nullptr, 0);
        }
        Tolm::SimpleScene_Internal::SimpleFrame::end();
        benchmark::DoNotOptimize(queue.drawItems().size());
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_SceneFrameCollect);

struct BareRecord {
    Tolm::Matrix34 world;
    float colour[4];
    const void* mesh;
    int part;
};

void BM_BareInstanceLoop(benchmark::State& state) {
    FrameScene& fixture = frameScene();
    Tolm::Frustum frustum;
    frustum.set(fixture.view, fixture.projection, 0.0f);
    std::vector<BareRecord> records(kDraws);
    const Tolm::Matrix34 node = fixture.object->getTransform(0.0f);
    for (auto _ : state) {
        int count = 0;
        for (const Tolm::Matrix34& world : fixture.worlds) {
            const Tolm::Matrix34 placed = world * node;
            const Tolm::Sphere sphere = Tolm::transformSphere(fixture.mesh.sphere, placed);
            bool inside = true;
            for (const Tolm::Plane& plane : frustum.planes) {
                if (plane.distanceTo(sphere.centre) < -sphere.radius) {
                    inside = false;
                    break;
                }
            }
            if (!inside) continue;
            BareRecord& record = records[static_cast<std::size_t>(count++)];
            record.world = placed * fixture.mesh.decode;
            record.colour[0] = record.colour[1] = record.colour[2] = record.colour[3] = 1.0f;
            record.mesh = &fixture.mesh;
            record.part = 0;
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_BareInstanceLoop);

}  // namespace
