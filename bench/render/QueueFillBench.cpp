// Filling a render queue: 10,000 mesh items and 10,000 billboards into a locked queue, then
// reset. BM_QueueFillReference builds the same records the same way into a reserved vector
// and writes the same corners into a plain array: the queue should cost little more.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/math/ColorPacking.h"
#include "render/BenchContext.h"
#include "render/queue/RenderQueue.h"

namespace {

using namespace Tolm_render;

// Both record kinds use this count, so one iteration handles 20,000 records. billboard() spreads
// the indices over a 100 by 100 grid.
constexpr int kRecords = 10000;

// The device context (shared with the other renderer benchmarks when they made one first) and
// one locked queue for the whole run.
struct QueueSetup {
    // Null when there is no device context or the buffers did not lock. Both benchmarks test for
    // null and skip with an error.
    std::unique_ptr<RenderQueue> queue;

    QueueSetup() {
        if (!TolmBench::ensureDeviceContext()) return;
        queue = std::make_unique<RenderQueue>(kRecords, false);
        const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, -40, 30}, {0, 0, 0}, {0, 0, 1});
        const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.0f, 1.0f, 0.1f, 1000.0f);
        queue->setCamera(&view, &projection, nullptr);
        queue->lockBuffers();
        // Dropping a queue that failed to lock leaves the same null as a missing device, so
        // callers need a single test.
        if (!queue->locked()) queue.reset();
    }
};

// The static is built on the first call, by whichever benchmark runs first, and lives until the
// program exits. Both benchmarks therefore see one camera, and a failed setup is not tried again.
QueueSetup& setup() {
    static QueueSetup instance;
    return instance;
}

BillboardDesc billboard(int i) {
    const float angle = static_cast<float>(i) * 0.01f;
    // Index 250 lands at x 50, y 2, z 1 with an angle of 2.5 radians.
    return {{1, 1, 1, 1}, {static_cast<float>(i % 100), static_cast<float>(i / 100), 1.0f}, {0, 0, 1, 1},
            std::cos(angle), std::sin(angle), 2.0f, 1.0f};
}

void BM_QueueFill(benchmark::State& state) {
    RenderQueue* queue = setup().queue.get();
    if (queue == nullptr) {
        state.SkipWithError("no GL device");
        return;
    }
    const Tolm::Matrix34 world;
    for (auto _ : state) {
        for (int i = 0; i < kRecords; ++i) queue->addMesh(&world, nullptr, i, nullptr, nullptr, 1, 1, 1, 1, nullptr, 2);
        for (int i = 0; i < kRecords; ++i) {
            const BillboardDesc desc = billboard(i);
            queue->addBillboard(nullptr, 1, 0x10, &desc);
        }
        benchmark::DoNotOptimize(queue->lockedVertices());
        // The reset is timed too, and it lets the next iteration start filling from the beginning.
        queue->reset();
    }
    state.SetItemsProcessed(state.iterations() * kRecords * 2);
}
BENCHMARK(BM_QueueFill)->Unit(benchmark::kMicrosecond);

// Takes a copy because normalize() works in place, so a cross product can be passed directly.
Tolm::Vec3 unit(Tolm::Vec3 v) {
    v.normalize();
    return v;
}

void BM_QueueFillReference(benchmark::State& state) {
    RenderQueue* queue = setup().queue.get();
    if (queue == nullptr) {
        state.SkipWithError("no GL device");
        return;
    }
    // Taking the eye position and up vector from the queue's own camera gives the reference the
    // same view to face.
    const Tolm::Frustum& frustum = queue->camera().frustum;
    std::vector<DrawItem> items;
    // clear() keeps this capacity, so push_back does not allocate inside the timed loop.
    items.reserve(kRecords);
    auto vertices = std::make_unique<QuadVertex[]>(kRecords * 4);
    const Tolm::Matrix34 world;
    for (auto _ : state) {
        items.clear();
        for (int i = 0; i < kRecords; ++i) {
            DrawItem item;
            item.world = world;
            item.color[0] = item.color[1] = item.color[2] = item.color[3] = 1.0f;
            item.part = i;
            item.flags = 2;
            item.bucket = passBucket(nullptr);
            items.push_back(item);
        }
        for (int i = 0; i < kRecords; ++i) {
            const BillboardDesc desc = billboard(i);
            const Tolm::Vec3 d = desc.center - frustum.position;
            // right is perpendicular to the line of sight, and up is then rebuilt perpendicular to
            // both, so the quad faces the eye rather than a fixed plane.
            const Tolm::Vec3 right = unit(cross(d, frustum.up));
            const Tolm::Vec3 up = unit(cross(right, d));
            const Tolm::Vec3 r = (right * desc.cosine - up * desc.sine) * (desc.width * 0.5f);
            const Tolm::Vec3 u = (right * desc.sine + up * desc.cosine) * (desc.height * 0.5f);
            // The corners run round the outline, starting at minus r, plus u. The texture
            // coordinate choice below depends on this order.
            const Tolm::Vec3 corners[4] = {desc.center - r + u, desc.center + r + u, desc.center + r - u,
                                           desc.center - r - u};
            const uint32_t color = Tolm::packColor(desc.color[0], desc.color[1], desc.color[2], desc.color[3]);
            QuadVertex* v = &vertices[static_cast<size_t>(i) * 4];
            for (int k = 0; k < 4; ++k) {
                v[k].position[0] = corners[k].x;
                v[k].position[1] = corners[k].y;
                v[k].position[2] = corners[k].z;
                v[k].color = color;
                // Corners 1 and 2 lie on the plus r side and take uv[2]; corners 2 and 3 lie on
                // the minus u side and take uv[3]. A rectangle of 0, 0, 1, 1 gives (0,0), (1,0),
                // (1,1), (0,1).
                v[k].uv0[0] = k == 1 || k == 2 ? desc.uv[2] : desc.uv[0];
                v[k].uv0[1] = k >= 2 ? desc.uv[3] : desc.uv[1];
            }
        }
        benchmark::DoNotOptimize(items.data());
        benchmark::DoNotOptimize(vertices.get());
        // Together with the two escaped pointers this makes the stores count as observed, so the
        // compiler cannot drop the work.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRecords * 2);
}
BENCHMARK(BM_QueueFillReference)->Unit(benchmark::kMicrosecond);

}  // namespace
