#pragma once
// The rank thresholds of "data/ranks.txt": achievement percentages from which each rank holds,
// read on the first rank query and kept for the rest of the run. Each line's last
// double-quoted field is its threshold; zero (or no number) is skipped, and so is a threshold
// equal to the last one kept once two are kept. Blank lines (empty, or only blanks and tabs)
// are skipped by the rank list and the thresholds alike.
//
// Main thread only.
#include <string>
#include <vector>

#include "engine/core/WideString.h"

// One line of the rank file: four double-quoted fields, the order key, the rank-name key, the
// title key and the threshold.
struct RankEntry {
    Tolm::WString rankName;
    Tolm::WString title;
    Tolm::WString order;
    int threshold = 0;
};

// Every line that is not blank as an entry, in file order. A line with fewer fields leaves
// the missing ones empty (threshold 0); a threshold without digits reads as 0.
std::vector<RankEntry> parseRankEntries(const std::vector<Tolm::WString>& lines);
// The entries of the file (read on every call; no file gives none).
std::vector<RankEntry> readRankEntries(const std::string& path = "data/ranks.txt");
// The entry at the index; an empty entry outside the list.
RankEntry rankEntryAt(const std::vector<RankEntry>& entries, int index);

std::vector<int> parseRankThresholds(const std::vector<Tolm::WString>& lines);
// The table, read from the file on the first call.
const std::vector<int>& rankThresholds();
// How many leading thresholds are at most the percentage.
int rankForPercent(int percent);
// Forgets the table, so that the next query reads the file again.
void resetRankTableForTests();
