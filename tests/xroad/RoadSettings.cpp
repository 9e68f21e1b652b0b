/*
 * Builds the list of lines a road plays with, shipped lines first and added settings after them,
 * and looks up the shadow setting in such a list.
 */
#include "RoadSettings.h"

#include <algorithm>
#include <cctype>

namespace XRoad {

RoadSettings roadSettings(const std::vector<std::string>& shipped, int width, int height,
                          const std::vector<std::string>& settings) {
    RoadSettings out;
    std::vector<bool> used(settings.size(), false);
    for (size_t index = 0; index < shipped.size(); ++index) {
        std::string line = shipped[index];
        if (index == 0) line = std::to_string(width);
        if (index == 1) line = std::to_string(height);
        // The match is exact, spaces included, and is made after the size is put in. One "-NAME"
        // drops every equal line, but only its first copy is marked used, so a repeated "-NAME"
        // ends up in unmatched.
        const auto leftOut = std::find(settings.begin(), settings.end(), "-" + line);
        if (leftOut == settings.end()) {
            out.lines.push_back(line);
            continue;
        }
        used[static_cast<size_t>(leftOut - settings.begin())] = true;
    }
    for (size_t i = 0; i < settings.size(); ++i) {
        if (settings[i].rfind('-', 0) != 0)
            out.lines.push_back(settings[i]);
        else if (!used[i])
            out.unmatched.push_back(settings[i]);
    }
    return out;
}

bool extraShadowsOn(const std::vector<std::string>& lines) {
    // The first two lines are the window's size.
    for (size_t index = 2; index < lines.size(); ++index) {
        std::string bare = lines[index];
        // std::isspace is undefined for negative char values, hence the cast.
        const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
        // Inner spaces go too, but the whole remainder must match.
        bare.erase(std::remove_if(bare.begin(), bare.end(), space), bare.end());
        if (bare == "ADITIONAL_SHADOWS_ON") return true;
    }
    return false;
}

}  // namespace XRoad
