#pragma once
// The text of the two profile files. The profile file holds 338 lines before its name line:
// the options block (17 lines, file order), the online nick, the control schema, 24 mission
// records of 12 lines (mission ids 0 to 23), the armory points, 14 upgrade pairs of two lines,
// the 16 hidden-object flags as one line of "1" and "0", and the invert-axis flag. The flag
// came last so that the lines before it stay where files and tools from before it have them;
// such a file, which ends at the hidden objects, reads the flag off. The achievement file holds
// the flag count, then "1" or "0" per flag.
#include <vector>

#include "engine/core/WideString.h"

class PlayerProfile;

constexpr int kProfileFileRecords = 24;
constexpr int kProfileLines = 338;
// The most flags an achievement file is read for.
constexpr int kMaxAchievementFlags = 4096;

// The 338 lines of the profile. Records the profile lacks are written as zeros; records past
// mission id 23 stay out.
std::vector<Tolm::WString> profileLines(const PlayerProfile& profile);
// Reads the lines into the profile by position; a missing line reads as a fresh profile's
// value. Values are brought into their ranges: 3D level, volumes and sensitivities 0 to 10,
// language 0 to 4, control schema 0 to 1, armory points 0 or more; an upgrade that the tree
// does not have becomes the empty pair. The name, slot and achievement flags are not touched.
void parseProfileLines(PlayerProfile& profile, const std::vector<Tolm::WString>& lines);

std::vector<Tolm::WString> achievementFlagLines(const std::vector<bool>& flags);
// Appends the flags: the count of the first line, limited to the lines there are and to
// kMaxAchievementFlags; a flag is set when its line's number is not 0.
void parseAchievementFlags(const std::vector<Tolm::WString>& lines, std::vector<bool>& flags);
