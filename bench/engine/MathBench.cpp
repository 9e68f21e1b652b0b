/*
 * Times single math operations on fixed inputs: matrix product and inverse, transform conversion,
 * a sphere test and a ray test. Both matrix libraries start from the same values, because the GLM
 * sample is converted from the engine's. Inputs pass through DoNotOptimize inside most loops so
 * the compiler can't compute a result once and reuse it.
 */
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat4x4.hpp>

#include "engine/math/Frustum.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Ray.h"
#include "engine/math/Transform.h"

// Matrix products and inverses run per node and per draw; GLM's are the reference.
namespace {
Tolm::Matrix44 sampleMatrix() {
    Tolm::Matrix44 m = Tolm::Matrix44::perspective(1.0f, 1.5f, 0.1f, 100.0f);
    m.multiply(Tolm::Matrix44(Tolm::lookAtMatrix34({1, 2, 3}, {0, 0, 0}, {0, 0, 1})));
    return m;
}

// GLM indexes by column first, so the indices swap while the matrix stays the same: m.m[0][3] goes
// to g[3][0].
glm::mat4 sampleGlm() {
    const Tolm::Matrix44 m = sampleMatrix();
    glm::mat4 g;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) g[j][i] = m.m[i][j];
    return g;
}
}  // namespace

static void BM_Matrix44Multiply(benchmark::State& state) {
    Tolm::Matrix44 a = sampleMatrix(), b = sampleMatrix();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(a * b);
    }
}
BENCHMARK(BM_Matrix44Multiply);

static void BM_Matrix44Reference_GlmMultiply(benchmark::State& state) {
    glm::mat4 a = sampleGlm(), b = sampleGlm();
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(a * b);
    }
}
BENCHMARK(BM_Matrix44Reference_GlmMultiply);

static void BM_Matrix44Invert(benchmark::State& state) {
    const Tolm::Matrix44 m = sampleMatrix();
    for (auto _ : state) {
        // A fresh copy gives invert the same input on every pass; the copying is part of the
        // measured time.
        Tolm::Matrix44 copy = m;
        benchmark::DoNotOptimize(copy.invert());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_Matrix44Invert);

static void BM_Matrix44Reference_GlmInverse(benchmark::State& state) {
    glm::mat4 m = sampleGlm();
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(glm::inverse(m));
    }
}
BENCHMARK(BM_Matrix44Reference_GlmInverse);

static void BM_TransformToMatrix(benchmark::State& state) {
    // The last four values have squares summing to 0.49 + 0.01 + 0.49 + 0.01 = 1, a unit
    // quaternion.
    Tolm::Transform t{{1, 2, 3}, 1.5f, {0.7f, 0.1f, 0.7f, 0.1f}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(t.toMatrix34());
    }
}
BENCHMARK(BM_TransformToMatrix);

static void BM_FrustumTestSphere(benchmark::State& state) {
    Tolm::Frustum f;
    // The eye is 50 units from the origin and the sphere lies near the line of sight, so this
    // times a sphere that is inside.
    f.set(Tolm::lookAtMatrix34({0, -40, 30}, {0, 0, 0}, {0, 0, 1}), Tolm::Matrix44::perspective(1.57f, 1.0f, 0.1f, 4000.0f), 0.0f);
    Tolm::Sphere s{{3, 4, 5}, 2.0f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(f.testSphere(s));
    }
}
BENCHMARK(BM_FrustumTestSphere);

static void BM_RayTriangle(benchmark::State& state) {
    const Tolm::Vec3 a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    Tolm::Vec3 hit;
    float t;
    float x = 0.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        // The ray drops from z 5 onto the triangle's plane at (0.5, 0.5, 0), inside the triangle,
        // so the hit path is timed.
        benchmark::DoNotOptimize(Tolm::rayTriangle(x, 0.5f, 5, 0, 0, -1, a, b, c, hit, t));
    }
}
BENCHMARK(BM_RayTriangle);
