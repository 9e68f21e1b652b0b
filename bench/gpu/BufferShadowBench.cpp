// The system-memory copy of the render queue's quad buffer (100,000 quads of 32-byte vertices,
// 12.8 MB), made, given a first frame of 600 quads and freed: as Buffer keeps it, zeroed by
// calloc (BM_QueueShadowZeroed), beside the vector filled with zeros it was before
// (BM_QueueShadowFilled). Both hand out the same zeros for every byte never written. The
// game makes its queues once, from memory never used before: the allocator's threshold is held
// at its start value, so that each block comes as fresh pages again instead of the freed one.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gpu/ZeroedBytes.h"

namespace {

constexpr std::size_t kQuadBufferBytes = 100000u * 4u * 32u;
constexpr std::size_t kFirstFrameBytes = 600u * 4u * 32u;

void holdFreshBlocks() { mallopt(M_MMAP_THRESHOLD, 128 * 1024); }

template <typename Bytes>
void writeFirstFrame(Bytes& shadow) {
    std::memset(shadow.data(), 0x3f, kFirstFrameBytes);
    benchmark::DoNotOptimize(shadow.data());
    benchmark::ClobberMemory();
}

void BM_QueueShadowFilled(benchmark::State& state) {
    holdFreshBlocks();
    for (auto _ : state) {
        std::vector<uint8_t> shadow(kQuadBufferBytes, 0);
        writeFirstFrame(shadow);
    }
}
BENCHMARK(BM_QueueShadowFilled)->Unit(benchmark::kMicrosecond);

void BM_QueueShadowZeroed(benchmark::State& state) {
    holdFreshBlocks();
    for (auto _ : state) {
        Tolm::Gpu::ZeroedBytes shadow(kQuadBufferBytes);
        writeFirstFrame(shadow);
    }
}
BENCHMARK(BM_QueueShadowZeroed)->Unit(benchmark::kMicrosecond);

}  // namespace
