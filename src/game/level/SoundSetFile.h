#pragma once
// The sound-set files ("data/sounds/footsteps.cfg", "data/sounds/harm.cfg"): one entry a line,
// spaces removed, empty lines skipped; "[name]" (more than two characters) opens the set of
// that name, any other line names a sound of the current set (relative to "data/sounds/").
// Lines before the first set name belong to the set with the empty name; a set opened twice
// gathers the sounds of both places.
#include <string>
#include <vector>

namespace Level {

struct SoundSetEntry {
    std::string set;
    std::string sound;
    int line = 0;  // from 1
};

// Every sound line, in file order.
std::vector<SoundSetEntry> parseSoundSetLines(const std::vector<std::string>& lines);

}  // namespace Level
