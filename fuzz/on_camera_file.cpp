// The on-camera asset description reader over arbitrary lines: every binding comes from one
// line with a ":" and at least four values; phase lines bind nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "game/level/OnCameraAsset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = fuzzLines(data, size);
    const Level::OnCameraDescription d = Level::readOnCameraDescription(lines);
    if (d.bindings.size() + d.problems.size() > lines.size()) __builtin_trap();
    for (const Level::OnCameraBinding& b : d.bindings) {
        if (b.node.find(':') != std::string::npos) __builtin_trap();
        for (char c : b.particle)
            if (c == ' ' || c == '\t' || c == ',') __builtin_trap();
    }
    Level::OnCameraAsset asset;
    asset.apply(d);
    if (asset.bindings.size() != d.bindings.size()) __builtin_trap();
    return 0;
}
