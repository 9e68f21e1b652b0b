// A font page as the loader fits it: a 256 x 512 A8R8G8B8 picture of one level given its full
// chain of ten (BM_ExtendMipChain), beside the same made from a whole copy of the picture first,
// as the chain was extended before (BM_ExtendMipChainCopied): the copy's pixels were replaced by
// the new layout at once, so both give the same bytes. Argument 1 holds the allocator's
// threshold at its start value, so that every block comes as fresh pages, as the game's first
// loads get them; argument 0 raises it, so that freed blocks are used again.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>

#include "render/image/Image.h"

namespace {

using namespace Tolm_render;

Image fontPage() {
    Image image;
    image.format = Format::A8R8G8B8;
    image.width = 256;
    image.height = 512;
    image.mipLevels = 1;
    if (!layoutImage(image)) return image;
    for (size_t i = 0; i < image.bytes.size(); ++i) image.bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    return image;
}

bool extendFromCopy(Image& image, int levels) {
    Image extended = image;
    extended.mipLevels = levels;
    if (!layoutImage(extended)) return false;
    for (int face = 0; face < image.faces; ++face)
        std::copy_n(image.data(face, 0), image.level(face, 0).size, extended.data(face, 0));
    if (!buildMipChain(extended)) return false;
    image = std::move(extended);
    return true;
}

template <bool (*extend)(Image&, int)>
void runExtend(benchmark::State& state) {
    mallopt(M_MMAP_THRESHOLD, state.range(0) != 0 ? 128 * 1024 : 32 * 1024 * 1024);
    const Image page = fontPage();
    const int full = fullMipCount(page.width, page.height);
    for (auto _ : state) {
        state.PauseTiming();
        Image image = page;
        state.ResumeTiming();
        benchmark::DoNotOptimize(extend(image, full));
        benchmark::DoNotOptimize(image.bytes.data());
    }
}

void BM_ExtendMipChain(benchmark::State& state) { runExtend<&extendMipChain>(state); }
BENCHMARK(BM_ExtendMipChain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ExtendMipChainCopied(benchmark::State& state) { runExtend<&extendFromCopy>(state); }
BENCHMARK(BM_ExtendMipChainCopied)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
