#include <benchmark/benchmark.h>

#include "engine/core/Clock.h"

// The clock is read many times per frame.
static void BM_ClockRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Tolm::clock());
}
BENCHMARK(BM_ClockRead);
