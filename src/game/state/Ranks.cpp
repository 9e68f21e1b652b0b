/*
 * Reads ranks from quoted text lines, both as full entries and as bare thresholds, and finds the
 * rank a percentage reaches. rankForPercent() uses the thresholds, which are read from disk on
 * first use and then kept. The full entries are parsed anew at each call.
 */
#include "game/state/Ranks.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "engine/files/LineFiles.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"

namespace {

struct RankTable {
    // Kept apart from the list, so a file that yields no thresholds is not read again at every
    // call.
    bool read = false;
    std::vector<int> thresholds;
};

RankTable& table() {
    static RankTable ranks;
    return ranks;
}

}  // namespace

namespace {

// A line of nothing but blanks is no rank; both readers pass it by, so that the rank list and
// the thresholds count the same lines.
bool isBlankLine(const Tolm::WString& line) {
    return std::all_of(line.begin(), line.end(), [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; });
}

int readThreshold(const Tolm::WString& field) {
    // A field that does not begin with a number gives 0, which parseRankThresholds() skips.
    const long value = std::strtol(Tolm::narrow(field).c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

}  // namespace

std::vector<RankEntry> parseRankEntries(const std::vector<Tolm::WString>& lines) {
    std::vector<RankEntry> entries;
    std::vector<Tolm::WString> slices;
    for (const Tolm::WString& line : lines) {
        if (isBlankLine(line)) continue;
        Tolm::split(line, slices, u"\"", false);
        // Slices 0, 2, 4 and 6 are the quoted fields; the odd ones what separates them.
        const auto slice = [&](size_t i) { return i < slices.size() ? std::move(slices[i]) : Tolm::WString(); };
        RankEntry entry;
        entry.order = slice(0);
        entry.rankName = slice(2);
        entry.title = slice(4);
        entry.threshold = readThreshold(slice(6));
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<RankEntry> readRankEntries(const std::string& path) {
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, path);
    return parseRankEntries(lines);
}

RankEntry rankEntryAt(const std::vector<RankEntry>& entries, int index) {
    // The negative test comes first, as the cast would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return {};
    return entries[static_cast<size_t>(index)];
}

std::vector<int> parseRankThresholds(const std::vector<Tolm::WString>& lines) {
    std::vector<int> thresholds;
    std::vector<Tolm::WString> slices;
    for (const Tolm::WString& line : lines) {
        if (isBlankLine(line)) continue;
        Tolm::split(line, slices, u"\"", false);
        if (slices.empty()) continue;
        // The threshold is what follows the last quote, however many fields come before it.
        const int threshold = readThreshold(slices.back());
        if (threshold == 0) continue;
        // Drops a repeat of the last threshold only once two are stored: 10, 10, 20, 20 becomes
        // 10, 10, 20.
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
        // Stops at the first threshold above the percentage, so they must be in rising order. With
        // 10, 25 and 50, both 25 and 30 give rank 2, and 5 gives 0.
        if (threshold > percent) break;
        ++rank;
    }
    return rank;
}

// Clears the read mark too, so the next lookup reads the file again.
void resetRankTableForTests() { table() = RankTable{}; }
