#pragma once
// The line a test run prints when a level ends: its result and the main player's counters of
// the level, which the check of the saved files compares with the profile's record.
#include <string>

namespace Level {
class Level;
}

namespace MissionRun {

std::string levelEndLine(const Level::Level& played);

}  // namespace MissionRun
