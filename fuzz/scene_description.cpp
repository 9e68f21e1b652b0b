// The scene description reader over arbitrary lines: an accepted description names exactly
// three scene property files.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/map/SceneDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Tolm::WString> lines;
    for (const std::string& line : fuzzLines(data, size)) lines.push_back(Tolm::widen(line));
    const Level::SceneDescription d = Level::readSceneDescription(lines, "fuzz_config");
    if (d.ok() && d.propertyLines.size() != 3) __builtin_trap();
    for (const Level::ScenePropertyLine& line : d.propertyLines)
        if (line.imagesBefore > d.images.size()) __builtin_trap();
    return 0;
}
