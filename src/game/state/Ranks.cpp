#include "game/state/Ranks.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/files/LineFiles.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"

namespace {

struct RankTable {
    bool read = false;
    std::vector<int> thresholds;
};

RankTable& table() {
    static RankTable ranks;
    return ranks;
}

}  // namespace

std::vector<int> parseRankThresholds(const std::vector<Tolm::WString>& lines) {
    std::vector<int> thresholds;
    std::vector<Tolm::WString> pieces;
    for (const Tolm::WString& line : lines) {
        Tolm::split(line, pieces, u"\"", false);
        if (pieces.empty()) continue;
        const long value = std::strtol(Tolm::narrow(pieces.back()).c_str(), nullptr, 10);
        if (value == 0) continue;
        const int threshold = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
        if (thresholds.size() >= 2 && thresholds.back() == threshold) continue;
        thresholds.push_back(threshold);
    }
    return thresholds;
}

const std::vector<int>& rankThresholds() {
    RankTable& ranks = table();
    if (!ranks.read) {
        std::vector<Tolm::WString> lines;
        Tolm::readLines(lines, "data/ranks.txt");
        ranks.thresholds = parseRankThresholds(lines);
        ranks.read = true;
    }
    return ranks.thresholds;
}

int rankForPercent(int percent) {
    int rank = 0;
    for (int threshold : rankThresholds()) {
        if (threshold > percent) break;
        ++rank;
    }
    return rank;
}

void resetRankTableForTests() { table() = RankTable{}; }
