// The scene property reader over arbitrary lines: every effect parameter consumes text, so a
// line never yields more parameters than it has characters.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "game/level/map/SceneProperties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = fuzzLines(data, size);
    const Level::ScenePropertiesFile f = Level::readSceneProperties(lines);
    for (const Level::EffectLine& effect : f.effects) {
        if (effect.line < 3 || static_cast<std::size_t>(effect.line) > lines.size()) __builtin_trap();
        if (effect.params.size() > lines[static_cast<std::size_t>(effect.line) - 1].size()) __builtin_trap();
    }
    return 0;
}
