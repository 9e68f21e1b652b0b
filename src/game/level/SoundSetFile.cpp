/*
 * Turns the lines into a flat list in one pass, each sound stamped with the set name last opened
 * above it.
 */
#include "game/level/SoundSetFile.h"

namespace Level {

std::vector<SoundSetEntry> parseSoundSetLines(const std::vector<std::string>& lines) {
    std::vector<SoundSetEntry> sounds;
    int number = 0;
    std::string set;
    for (const std::string& raw : lines) {
        // Counted before empty lines are skipped, so the number matches the file's own line.
        ++number;
        std::string line;
        for (char c : raw)
            if (c != ' ') line += c;
        if (line.empty()) continue;
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            set = line.substr(1, line.size() - 2);
            continue;
        }
        sounds.push_back({set, line, number});
    }
    return sounds;
}

}  // namespace Level
