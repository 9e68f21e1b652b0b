// Leaderboard lines of arbitrary text: a parsed line writes back to a line that parses to the
// same name, score and rank.
#include <cstdint>
#include <vector>

#include "FuzzLines.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"
#include "game/menus/profile/Leaderboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const std::string& text : fuzzLines(data, size)) {
        LeaderboardLine entry;
        if (!parseLeaderboardLine(Tolm::widen(text), entry)) continue;
        const Tolm::WString written = entry.name + u"," + Tolm::toWString(entry.score) + u"," + Tolm::toWString(entry.rank);
        LeaderboardLine again;
        if (!parseLeaderboardLine(written, again) || again.name != entry.name || again.score != entry.score ||
            again.rank != entry.rank)
            __builtin_trap();
    }
    return 0;
}
