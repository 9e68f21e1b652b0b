/*
 * Turns the configuration's lines into a ViewerConfig and has no failure result: numbers go
 * through numberText() to the C library, switches through an exact compare. Whether the level
 * exists is left to validLevel().
 */
#include "game/modes/ViewerConfig.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// The line without blanks, as plain text; a character outside ASCII ends it, since no number
// goes on past it.
std::string numberText(const std::vector<Tolm::WString>& lines, size_t index) {
    std::string out;
    if (index >= lines.size()) return out;
    for (char16_t c : lines[index]) {
        // Skipped rather than taken as the end, so "1 2" reads as 12.
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f') continue;
        if (c >= 0x80) break;
        out += static_cast<char>(c);
    }
    return out;
}

// Case and trailing blanks count: "CURSOR " leaves its switch off.
bool lineIs(const std::vector<Tolm::WString>& lines, size_t index, const char16_t* text) {
    return index < lines.size() && lines[index] == text;
}

}  // namespace

ViewerConfig parseViewerConfig(const std::vector<Tolm::WString>& lines) {
    ViewerConfig config;
    const std::string number = numberText(lines, 1);
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise turn a good number into 0.
    errno = 0;
    const long level = std::strtol(number.c_str(), nullptr, 10);
    config.levelNumber = errno == 0 && level >= INT_MIN && level <= INT_MAX ? static_cast<int>(level) : 0;
    config.startTime = std::strtof(numberText(lines, 3).c_str(), nullptr);
    config.editMode = lineIs(lines, 5, u"EDIT MODE");
    config.cursor = lineIs(lines, 6, u"CURSOR");
    config.goodMode = lineIs(lines, 7, u"GOOD MODE");
    config.screenMode = lineIs(lines, 8, u"SCREEN MODE");
    config.allWeaponsMode = lineIs(lines, 9, u"ALL WEAPONS MODE");
    config.hudOff = lineIs(lines, 10, u"HUD OFF");
    config.freeCam = lineIs(lines, 11, u"FREE CAM");
    return config;
}
