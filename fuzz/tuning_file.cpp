// The tuning file over arbitrary lines: the spawn delay range is never empty and every
// per-level list covers the 24 levels.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = fuzzLines(data, size);
    const Tolm::TuningValues t = Tolm::parseTweaks(lines);
    if (t.whole[Tolm::kTuningSpawnDelayHigh] <= t.whole[Tolm::kTuningSpawnDelayLow]) __builtin_trap();
    for (const std::vector<float>& list : t.levelList)
        if (list.size() < Tolm::kTuningLevels) __builtin_trap();
    if (!(t.number[Tolm::kTuningLodScaleMedium] > 0.0f) || !(t.number[Tolm::kTuningLodScaleLow] > 0.0f)) __builtin_trap();
    return 0;
}
