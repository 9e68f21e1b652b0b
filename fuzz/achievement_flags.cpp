// An achievement file of arbitrary lines: never more flags than lines after the count, nor
// than the limit, and the flags write back to lines that read the same flags.
#include <cstdint>
#include <vector>

#include "FuzzLines.h"
#include "engine/strings/WideNarrow.h"
#include "game/profiles/ProfileText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Tolm::WString> lines;
    for (const std::string& line : fuzzLines(data, size)) lines.push_back(Tolm::widen(line));
    std::vector<bool> flags;
    parseAchievementFlags(lines, flags);
    if (flags.size() + 1 > lines.size() || flags.size() > kMaxAchievementFlags) __builtin_trap();
    std::vector<bool> again;
    parseAchievementFlags(achievementFlagLines(flags), again);
    if (again != flags) __builtin_trap();
    return 0;
}
