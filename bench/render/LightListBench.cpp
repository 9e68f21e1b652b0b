// Building a frame's light list: clear, then 300 lights (one sun with four cascades, 150
// spots, 149 point lights; a third of the spots and points behind the camera, half of all
// shadowed). BM_LightMathLoop runs the same culling tests, cascade fits and view cameras
// over the same descriptions into a preallocated array, without building records: the list
// should cost little more.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "render/BenchContext.h"
#include "render/queue/LightList.h"
#include "render/queue/QueueRecords.h"
#include "render/queue/RenderQueue.h"

namespace {

using namespace Tolm_render;

constexpr int kLights = 300;

// The descriptions both benchmarks share. A null queue means that no device could be made; lights
// is then null too, so both test the queue before they touch either.
struct LightSetup {
    std::unique_ptr<RenderQueue> queue;
    std::unique_ptr<QueuedLight[]> lights;

    LightSetup() {
        if (!TolmBench::ensureDeviceContext()) return;
        queue = std::make_unique<RenderQueue>(0, false);
        const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, -40, 30}, {0, 0, 0}, {0, 0, 1});
        const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, 1.0f, 0.1f, 1000.0f);
        queue->setCamera(&view, &projection, nullptr);
        lights = std::make_unique<QueuedLight[]>(kLights);
        for (int i = 0; i < kLights; ++i) {
            Tolm::LightDesc& d = lights[i].desc;
            d.color = {1.0f, 0.9f, 0.8f};
            d.intensity = 1.0f;
            d.shadowNear = 0.1f;
            d.factor = 1.0f;
            // Rows of 20 lights, 3 units apart, with x from -30 to 27 and y from -20 to 22. Light
            // 47 gets x = 7 x 3 - 30 = -9 and y = 2 x 3 - 20 = -14.
            const float x = static_cast<float>(i % 20) * 3.0f - 30.0f;
            const float y = static_cast<float>(i / 20) * 3.0f - 20.0f;
            // Every third spot or point sits behind the camera, looking further away.
            const bool behind = i % 3 == 0;
            // The camera at (0, -40, 30) looks along (0, 0.8, -0.6). A light at (x, -80, 60) is
            // offset from it by (x, -40, 30), which is -32 - 18 = -50 along the view: 50 units
            // behind, well beyond the ranges of 6 and 8 used below.
            d.position = behind ? Tolm::Vec3{x, -80.0f, 60.0f} : Tolm::Vec3{x, y, 4.0f};
            d.shadow = i % 2;
            if (i == 0) {
                d.type = Tolm::LightDesc::Directional;
                d.direction = {0.3f, 0.4f, -0.8660254f};
                // For the sun this is the number of cascades rather than a flag, and it replaces
                // the i % 2 set above.
                d.shadow = 4;
                d.range = 300.0f;
            } else if (i <= 150) {
                d.type = Tolm::LightDesc::Spot;
                d.direction = behind ? Tolm::Vec3{0.0f, -0.8f, 0.6f} : Tolm::Vec3{0.0f, 0.0f, -1.0f};
                d.range = 8.0f;
                d.outerCone = 1.0f;
                d.innerCone = 0.6f;
            } else {
                d.type = Tolm::LightDesc::Point;
                d.range = 6.0f;
            }
        }
    }
};

LightSetup& setup() {
    static LightSetup instance;
    return instance;
}

void BM_LightListBuild(benchmark::State& state) {
    LightSetup& s = setup();
    if (!s.queue) {
        state.SkipWithError("no device");
        return;
    }
    LightList list;
    // Output arguments for addLight; the benchmark does not read them.
    Tolm::Frustum views[kMaxLightViews];
    int32_t count = 0;
    for (auto _ : state) {
        list.clear();
        for (int i = 0; i < kLights; ++i) list.addLight(*s.queue, &s.lights[i], views, &count);
        benchmark::DoNotOptimize(list.points().data());
    }
    // The list is cleared at the start of each iteration, so these are the sizes one build leaves,
    // not a sum over the run.
    state.counters["views"] = static_cast<double>(list.suns().size() + list.spots().size() + list.points().size());
}
BENCHMARK(BM_LightListBuild);

void BM_LightMathLoop(benchmark::State& state) {
    LightSetup& s = setup();
    if (!s.queue) {
        state.SkipWithError("no device");
        return;
    }
    const Tolm::Frustum& camera = s.queue->camera().frustum;
    // Room for every light using its full number of views, so the loop needs neither allocation
    // nor a check for space.
    std::vector<RenderCamera> cameras(kLights * kMaxLightViews);
    SunCascade cascades[kMaxSunCascades];
    for (auto _ : state) {
        std::size_t used = 0;
        for (int i = 0; i < kLights; ++i) {
            const Tolm::LightDesc& d = s.lights[i].desc;
            if (d.type == Tolm::LightDesc::Directional) {
                fitSunCascades(d.direction, camera, d.shadow, d.range, 1024, 4, 500.0f, cascades);
                for (int g = 0; g < d.shadow; ++g) cameras[used++].set(cascades[g].lightView, cascades[g].lightProjection);
            } else if (d.type == Tolm::LightDesc::Spot) {
                const Tolm::Matrix34 view = Tolm::lookAtMatrix34(d.position, d.position + d.direction * d.range, {0, 1, 0});
                // Built in the next free slot before the test. A culled spot leaves used where it
                // was, so the next view overwrites it.
                RenderCamera& spot = cameras[used];
                spot.set(view, Tolm::Matrix44::perspective(d.outerCone, 1.0f, d.shadowNear, d.range));
                Tolm::Vec3 points[5];
                // The spot is tested as a pyramid of five points: its eye and the four corners of
                // its far plane.
                points[0] = spot.frustum.position;
                spot.frustum.sliceCorners(spot.frustum.zFar, points + 1);
                if (camera.testPoints(points, 5) != Tolm::Frustum::kOutside) ++used;
            } else {
                // The sphere test stands first so that unshadowed lights pay for it too; only
                // shadowed lights in view go on to the faces.
                if (camera.testSphere({d.position, d.range}) == Tolm::Frustum::kOutside || d.shadow == 0) continue;
                Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.5707964f, 1.0f, d.shadowNear, d.range);
                // Scaling both axes by 63/64 widens the 90 degree view slightly: the half-width at
                // distance 1 grows from 1 to 64/63, about 90.9 degrees in all.
                projection.m[0][0] *= 0.984375f;
                projection.m[1][1] *= 0.984375f;
                for (int f = 0; f < kPointLightFaces; ++f) {
                    // The faces' views differ only in their axes: the cost is the same for any.
                    const Tolm::Matrix34 view(0, 0, 1, -d.position.z, 0, 1, 0, -d.position.y, -1, 0, 0, d.position.x);
                    cameras[used++].set(view, projection);
                }
            }
        }
        benchmark::DoNotOptimize(cameras.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LightMathLoop);

}  // namespace
