// Shots against one large collider: 1,024 incoherent rays through a 224 x 224 noisy height
// field (100,352 triangles), answered by the collider's tree, by testing every triangle, and by
// Embree as the reference. Limits: the plain scan at least 100 times as long as the collider, the
// collider at most 8 times as long as Embree. Embree tests both faces, so only times compare.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <memory>
#include <random>
#include <vector>

#include "scene/collision/CollisionModel.h"
#include "scene/collision/SimpleMesh.h"

namespace {

using Tolm::Vec3;

// Three consecutive indices make one triangle, and the ray directions are unit length.
struct Field {
    std::vector<Vec3> vertices;
    std::vector<int32_t> indices;
    std::vector<Tolm::Collider::Ray> rays;
};

// Built once on the first call and shared by the three benchmarks. Each calls it before its timed
// loop, so generation is not measured, and the fixed seed repeats the same field and rays.
const Field& field() {
    static const Field f = [] {
        constexpr int kCells = 224;
        Field out;
        std::mt19937 random(1);
        std::uniform_real_distribution<float> noise(-2.0f, 2.0f);
        for (int y = 0; y <= kCells; ++y)
            for (int x = 0; x <= kCells; ++x) out.vertices.push_back({1.0f * x, 1.0f * y, noise(random)});
        // Vertices are stored row by row with 225 to a row, one more than the cells: at(1, 2) is
        // 451.
        const auto at = [](int x, int y) { return y * (kCells + 1) + x; };
        for (int y = 0; y < kCells; ++y) {
            for (int x = 0; x < kCells; ++x) {
                // Both triangles of a cell share the diagonal from (x, y) to (x + 1, y + 1) and
                // wind counter-clockwise seen from above, so their fronts face the same way.
                out.indices.insert(out.indices.end(), {at(x, y), at(x + 1, y), at(x + 1, y + 1)});
                out.indices.insert(out.indices.end(), {at(x, y), at(x + 1, y + 1), at(x, y + 1)});
            }
        }
        // From anywhere within one field width around the field toward a point of its box.
        std::uniform_real_distribution<float> around(-224.0f, 448.0f), inside(0.0f, 224.0f), height(-2.0f, 2.0f);
        // Negative heights put about half of the origins below the field, so rays arrive from both
        // sides.
        std::uniform_real_distribution<float> above(-224.0f, 224.0f);
        for (int i = 0; i < 1024; ++i) {
            // Braces evaluate from left to right, so the order of random draws is fixed.
            const Vec3 origin{around(random), around(random), above(random)};
            const Vec3 target{inside(random), inside(random), height(random)};
            Vec3 direction = target - origin;
            direction.normalize();
            // The farthest point of the field is less than 700 units from an origin, so this limit
            // does not cut off a hit.
            out.rays.push_back({origin, direction, 1000000.0f});
        }
        return out;
    }();
    return f;
}

// Times one pass over the rays per iteration. cast returns whether the ray hit; summing the
// results and passing the sum to DoNotOptimize keeps the casts from being optimized away. The
// template parameter lets the compiler inline the cast.
template <typename Cast>
void castAll(benchmark::State& state, Cast cast) {
    const Field& f = field();
    int hits = 0;
    for (auto _ : state) {
        for (const Tolm::Collider::Ray& ray : f.rays) hits += cast(ray);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.rays.size()));
}

void BM_ColliderRaycast(benchmark::State& state) {
    const Field& f = field();
    // The tree is built before castAll, so its cost stays out of the measurement.
    const std::unique_ptr<Tolm::Collider::Geometry> collider = Tolm::buildCollider(f.vertices, f.indices);
    castAll(state, [&](const Tolm::Collider::Ray& ray) {
        Tolm::Collider::Hit hit;
        return collider->raycast(ray, hit);
    });
}
BENCHMARK(BM_ColliderRaycast)->Unit(benchmark::kMillisecond);

void BM_NaiveRaycast(benchmark::State& state) {
    const Field& f = field();
    const Tolm::Collider::SimpleMesh_<int> collider(f.vertices, f.indices);
    castAll(state, [&](const Tolm::Collider::Ray& ray) {
        Tolm::Collider::Hit hit;
        return collider.raycast(ray, hit);
    });
}
BENCHMARK(BM_NaiveRaycast)->Unit(benchmark::kMillisecond);

void BM_EmbreeRaycast(benchmark::State& state) {
    const Field& f = field();
    // Keeps Embree to one thread.
    RTCDevice device = rtcNewDevice("threads=1");
    RTCScene scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    // Embree allocates this buffer and returns a pointer to fill, which must be done before the
    // geometry is committed.
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                 3 * sizeof(float), f.vertices.size()));
    for (size_t i = 0; i < f.vertices.size(); ++i) {
        vertices[3 * i] = f.vertices[i].x;
        vertices[3 * i + 1] = f.vertices[i].y;
        vertices[3 * i + 2] = f.vertices[i].z;
    }
    // The count is in triangles, hence the division by 3.
    auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                                   3 * sizeof(unsigned), f.indices.size() / 3));
    for (size_t i = 0; i < f.indices.size(); ++i) indices[i] = static_cast<unsigned>(f.indices[i]);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    // The scene holds its own reference after attaching, so the local one can go.
    rtcReleaseGeometry(geometry);
    // Builds the search structure, which has to be finished before the first ray and stays untimed
    // here.
    rtcCommitScene(scene);

    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    castAll(state, [&](const Tolm::Collider::Ray& ray) {
        RTCRayHit rayHit{};
        rayHit.ray.org_x = ray.origin.x;
        rayHit.ray.org_y = ray.origin.y;
        rayHit.ray.org_z = ray.origin.z;
        rayHit.ray.dir_x = ray.direction.x;
        rayHit.ray.dir_y = ray.direction.y;
        rayHit.ray.dir_z = ray.direction.z;
        rayHit.ray.tnear = 0.0f;
        rayHit.ray.tfar = ray.maxDistance;
        // The zeroed struct would leave an empty mask, which matches no geometry where Embree is
        // built with ray masks.
        rayHit.ray.mask = ~0u;
        // Embree writes the hit only when there is one, so the marker must be set before the call.
        // The zero from initialization would read as a hit on geometry 0.
        rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &rayHit);
        return rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    });
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}
BENCHMARK(BM_EmbreeRaycast)->Unit(benchmark::kMillisecond);

}  // namespace
