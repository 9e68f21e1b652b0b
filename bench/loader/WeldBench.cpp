// Welding a triangle soup must stay near linear: the 1,000,000-triangle case may cost at most
// 12 times the 100,000-triangle one.
#include <benchmark/benchmark.h>

#include <cmath>

#include "loader/tdn/Conversion3DN.h"

namespace {

// A height-field grid cut into a soup: every triangle corner is its own vertex with position,
// normal and texture coordinates, and each grid point is shared by up to six triangles.
Loader::Scene3DN gridSoup(int triangles) {
    const int quads = triangles / 2;
    const int width = static_cast<int>(std::sqrt(static_cast<double>(quads)));
    const int height = (quads + width - 1) / width;
    Loader::Scene3DN model;
    model.vertexBuffers.resize(1);
    model.triangleBuffers.resize(2);
    Loader::Scene3DN::VertexBuffer& vb = model.vertexBuffers[0];
    Loader::Scene3DN::TriangleBuffer& tb = model.triangleBuffers[1];
    tb.vertexBuffer = 0;
    tb.lists.resize(1);
    vb.uvw.resize(1);
    auto corner = [&](int x, int y) {
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        vb.positions.push_back({fx, fy, std::sin(fx * 0.1f) * std::cos(fy * 0.1f)});
        vb.normals.push_back({0.0f, 0.0f, 1.0f});
        vb.uvw[0].push_back({fx / static_cast<float>(width), fy / static_cast<float>(height), 0.0f});
    };
    for (int q = 0; q < quads; ++q) {
        const int x = q % width;
        const int y = q / width;
        for (const auto& [cx, cy] : {std::pair{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y}, {x + 1, y + 1}, {x, y + 1}})
            corner(cx, cy);
    }
    for (int i = 0; i + 2 < static_cast<int>(vb.positions.size()); i += 3)
        tb.lists[0].push_back({i, i + 1, i + 2});
    return model;
}

void BM_Weld(benchmark::State& state) {
    const Loader::Scene3DN soup = gridSoup(static_cast<int>(state.range(0)));
    // One untimed weld first: the first one in a run also pays for the process heap growing
    // to its working size, which says nothing about welding.
    {
        Loader::Scene3DN warmUp = soup;
        Loader::weldVertices(warmUp);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Loader::Scene3DN model = soup;
        state.ResumeTiming();
        Loader::weldVertices(model);
        benchmark::DoNotOptimize(model.vertexBuffers[0].positions.data());
        state.PauseTiming();
        model = Loader::Scene3DN();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_Weld)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
