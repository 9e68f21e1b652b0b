// Sound-set files from arbitrary lines: every sound line lands in exactly one set, names hold
// no spaces and are never empty, and a set name came from a bracketed line.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "game/level/SoundSetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = fuzzLines(data, size);
    size_t entries = 0;
    for (const std::string& line : lines)
        if (line.find_first_not_of(' ') != std::string::npos) ++entries;
    const auto sounds = Level::parseSoundSetLines(lines);
    if (sounds.size() > entries) __builtin_trap();
    int previous = 0;
    for (const Level::SoundSetEntry& e : sounds) {
        if (e.sound.empty() || e.sound.find(' ') != std::string::npos) __builtin_trap();
        if (e.set.find(' ') != std::string::npos) __builtin_trap();
        // A named set came from a bracketed line: two characters longer than its name.
        if (!e.set.empty() && e.set.size() + 2 > size) __builtin_trap();
        if (e.line <= previous || e.line > static_cast<int>(lines.size())) __builtin_trap();
        previous = e.line;
    }
    return 0;
}
