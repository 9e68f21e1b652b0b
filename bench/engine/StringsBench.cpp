#include <benchmark/benchmark.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/strings/NumberText.h"
#include "engine/strings/StringPool.h"

// Interning a name that is already pooled is the common case (materials and scene nodes
// repeat names). Reference: a lookup in an unlocked std::unordered_set<std::string>.
namespace {
std::vector<std::string> sampleNames() {
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i) names.push_back("Material_" + std::to_string(i) + "_TexDiffuse");
    return names;
}
}  // namespace

static void BM_StringPoolInternExisting(benchmark::State& state) {
    const auto names = sampleNames();
    Tolm::StringPool pool;
    for (const auto& name : names) pool.intern(name.c_str());
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(pool.intern(names[i++ & 255].c_str()));
}
BENCHMARK(BM_StringPoolInternExisting);

static void BM_StringPoolReference_UnorderedSetFind(benchmark::State& state) {
    const auto names = sampleNames();
    std::unordered_set<std::string> set(names.begin(), names.end());
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(set.find(names[i++ & 255].c_str()));
}
BENCHMARK(BM_StringPoolReference_UnorderedSetFind);

// Number parsing of data-file fields. Reference: strtof in the C locale.
static void BM_ToFloatNarrow(benchmark::State& state) {
    const std::string text = "  -1234.5678e-2 ";
    for (auto _ : state) benchmark::DoNotOptimize(Tolm::toFloatNarrow(text));
}
BENCHMARK(BM_ToFloatNarrow);

static void BM_ToFloatReference_Strtof(benchmark::State& state) {
    const std::string text = "  -1234.5678e-2 ";
    for (auto _ : state) benchmark::DoNotOptimize(std::strtof(text.c_str(), nullptr));
}
BENCHMARK(BM_ToFloatReference_Strtof);
