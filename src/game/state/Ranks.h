#pragma once
// The rank thresholds of "data/ranks.txt": achievement percentages from which each rank holds,
// read on the first rank query and kept for the rest of the run. Each line's last
// double-quoted field is its threshold; zero (or no number) is skipped, and so is a threshold
// equal to the last one kept once two are kept.
//
// Main thread only.
#include <vector>

#include "engine/core/WideString.h"

std::vector<int> parseRankThresholds(const std::vector<Tolm::WString>& lines);
// The table, read from the file on the first call.
const std::vector<int>& rankThresholds();
// How many leading thresholds are at most the percentage.
int rankForPercent(int percent);
// Forgets the table, so that the next query reads the file again.
void resetRankTableForTests();
