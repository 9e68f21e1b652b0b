#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/Clock.h"

// The clock is read many times per frame. Reference: the bare steady clock it is built on.
static void BM_ClockRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Tolm::clock());
}
BENCHMARK(BM_ClockRead);

static void BM_ClockReference_SteadyClockNow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_ClockReference_SteadyClockNow);
