// Achievement definitions from arbitrary lines: a definition per line with three quoted
// fields and no quote inside a field, never more definitions than lines.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "game/profiles/AchievementTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = fuzzLines(data, size);
    const std::vector<AchievementDef> defs = parseAchievementDefinitions(lines);
    if (defs.size() > lines.size()) __builtin_trap();
    for (const AchievementDef& d : defs)
        if (d.name.find(u'"') != Tolm::WString::npos || d.description.find(u'"') != Tolm::WString::npos)
            __builtin_trap();
    return 0;
}
