// The flare.dat reader over arbitrary lines: each element comes from its own line and names
// an image in brackets.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/map/Flare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Tolm::WString> lines;
    for (const std::string& line : fuzzLines(data, size)) lines.push_back(Tolm::widen(line));
    const Level::FlareFileContents f = Level::readFlareFile(lines);
    if (!lines.empty() && f.elements.size() >= lines.size()) __builtin_trap();
    for (const auto& element : f.elements)
        if (element.image.find(']') != std::string::npos) __builtin_trap();
    return 0;
}
