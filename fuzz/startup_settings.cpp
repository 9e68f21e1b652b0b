// Start-up settings over arbitrary lines: the size always makes a window and the qualities
// stay between 0 and 2.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "game/shell/StartupSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = fuzzLines(data, size);
    const Tolm::StartupSettings s = Tolm::parseStartupSettings(lines);
    if (s.width < 1 || s.width > 16384 || s.height < 1 || s.height > 16384) __builtin_trap();
    for (int q : {s.particleQuality, s.textureQuality, s.scenePropertyQuality, s.levelOfDetail})
        if (q < 0 || q > 2) __builtin_trap();
    if ((s.engineFlags & ~0x209u) != 0x102u) __builtin_trap();
    return 0;
}
