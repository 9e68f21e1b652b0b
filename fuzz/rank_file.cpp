// Rank files from arbitrary lines: no zero threshold, never more thresholds than lines, and no
// threshold repeating the last kept one once two are kept; the rank list has one entry a line
// that is not blank, never fewer than there are thresholds, and an index outside it gives an
// empty entry.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "engine/strings/WideNarrow.h"
#include "game/state/Ranks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Tolm::WString> lines;
    for (const std::string& line : fuzzLines(data, size)) lines.push_back(Tolm::widen(line));
    const std::vector<int> thresholds = parseRankThresholds(lines);
    if (thresholds.size() > lines.size()) __builtin_trap();
    for (size_t i = 0; i < thresholds.size(); ++i) {
        if (thresholds[i] == 0) __builtin_trap();
        if (i >= 2 && thresholds[i] == thresholds[i - 1]) __builtin_trap();
    }
    const std::vector<RankEntry> entries = parseRankEntries(lines);
    // Blank lines are no entries and no thresholds; every kept threshold has its entry.
    if (entries.size() > lines.size() || thresholds.size() > entries.size()) __builtin_trap();
    const int count = static_cast<int>(entries.size());
    for (int index : {-1, count, count + 7}) {
        const RankEntry outside = rankEntryAt(entries, index);
        if (!outside.order.empty() || !outside.rankName.empty() || !outside.title.empty() || outside.threshold != 0)
            __builtin_trap();
    }
    return 0;
}
