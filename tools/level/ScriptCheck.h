#pragma once
// tolm-level check for level scripts (*.ls).
#include <string>
#include <vector>

namespace LevelTool {

// The keywords a script line holds, leaving out those that stand inside a longer one found
// in the same place (END_LEVEL inside STOP_END_LEVEL_TIMEOUT).
std::vector<std::string> keywordsInLine(const std::string& line);

// Prints the problems as the game prints them, warnings for lines whose time does not read in
// full (the game takes the previous line's for what does not) and for lines with two keywords, then
// "event TIME TYPE BLOCK" per event in list order ("key K" added for stages). False when the
// game reports a problem, or when the script holds no event ("FILE:0: no events").
bool checkScript(const std::string& path);

}  // namespace LevelTool
