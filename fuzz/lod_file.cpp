// The ".lod" reader over arbitrary lines: a file is taken exactly when its first line names a
// model, and the model path keeps no white space.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "engine/strings/TextTokens.h"
#include "game/level/map/LodAsset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = fuzzLines(data, size);
    const Level::LodFileContents f = Level::readLodFile(lines);
    const bool named = !lines.empty() && !Tolm::removeSpacesNarrow(lines[0]).empty();
    if (f.ok != named) __builtin_trap();
    if (f.ok && Tolm::removeSpacesNarrow(f.modelPath) != f.modelPath) __builtin_trap();
    if (f.levels.size() + 1 > lines.size() + (lines.empty() ? 1 : 0)) __builtin_trap();
    return 0;
}
