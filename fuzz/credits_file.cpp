// Credits files from arbitrary lines: the reader ends, keeps no comment or empty line in a
// block, gives titles and headers one key each, and never has more display lines than lines.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "engine/strings/WideNarrow.h"
#include "game/menus/CreditsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Tolm::WString> lines;
    for (const std::string& line : fuzzLines(data, size)) lines.push_back(Tolm::widen(line));
    std::vector<CreditsEntry> entries;
    CreditsSettings settings;
    parseCredits(lines, entries, settings);
    if (entries.size() > lines.size()) __builtin_trap();
    if (creditsLineCount(entries) > static_cast<int>(lines.size())) __builtin_trap();
    for (const CreditsEntry& entry : entries) {
        if (entry.kind != CreditsEntry::kText) {
            if (entry.lines.size() != 1) __builtin_trap();
            continue;
        }
        if (entry.lines.empty()) __builtin_trap();
        for (const Tolm::WString& line : entry.lines)
            if (line.empty() || line.rfind(u"//", 0) == 0) __builtin_trap();
    }
    return 0;
}
