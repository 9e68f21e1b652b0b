#pragma once
// The start-up settings a road plays with: the run folder's resolution.txt with the window
// size put in its first two lines and the road's own settings applied. A setting "-NAME" leaves
// out the line NAME, which must be there (a line renamed in the shipped file would otherwise
// stay in unseen); any other setting is one more line.
#include <string>
#include <vector>

namespace XRoad {

struct RoadSettings {
    std::vector<std::string> lines;
    // The "-NAME" settings that named no line; the road does not play with any.
    std::vector<std::string> unmatched;
};

RoadSettings roadSettings(const std::vector<std::string>& shipped, int width, int height,
                          const std::vector<std::string>& settings);

// Whether the lines turn on the lamps' extra shadows, read as the game reads the setting (spaces
// in the line do not count).
bool extraShadowsOn(const std::vector<std::string>& lines);

}  // namespace XRoad
