#pragma once
// The gameplay tuning values of "data/game.twk", each under its fixed id from 1 to 225.
// The first line of the file is a header; every later line is "<id>:<value>". Readers ask
// for a value by its id; the colours, the six per-level lists and the per-level hold times
// have their own getters.
#include <array>
#include <string>
#include <vector>

#include "engine/math/Vector.h"

namespace Tolm {

constexpr int kTuningIds = 225;
constexpr int kTuningLevels = 24;
constexpr int kTuningLevelLists = 6;
// The most missions a campaign can have (tuning id 2).
constexpr int kTuningMostCampaignMissions = 12;

struct TuningValues {
    TuningValues();

    // Every scalar id in both forms: integer ids also carry their value as a float, float ids
    // their value truncated towards zero (ms ids hold milliseconds).
    std::array<float, kTuningIds + 1> number{};
    std::array<int, kTuningIds + 1> whole{};
    // Whether the file set the id.
    std::array<bool, kTuningIds + 1> given{};
    // Ids 5 to 8: red, green, blue, alpha of players 0 to 3.
    std::array<Vec4, 4> playerColour{};
    // Ids 47 to 190, id n appended to list (n - 47) mod 6; entry k belongs to level k.
    std::array<std::vector<float>, kTuningLevelLists> levelList;
};

// The values a file's lines give. Mended on the way, each logged: missions per campaign (id 2)
// above 12 become 12; an upper spawn delay
// (id 4) not above the lower (id 3) becomes the lower + 1; per-level lists shorter than 24
// are padded with 1.0; a colour line with fewer than four numbers keeps those given with an
// alpha of 1; level-of-detail factors (ids 199, 200) of 0 or less, or so large or small that
// the stored reciprocal would be 0 or infinite, stay 1.0; a float value past the float range
// is not taken.
TuningValues parseTweaks(const std::vector<std::string>& lines);

// Reads "data/game.twk" into the values in force, then hands the sound manager its roll-off,
// Doppler scale and speed of sound and the particle system its count factor for the particle
// quality of the start-up settings.
void loadTweaks();

const TuningValues& tuning();
float tuningFloat(int id);
int tuningInt(int id);
Vec4 tuningPlayerColour(int player);
// Entry `level` of a per-level list; 1.0 outside the lists.
float tuningLevelValue(int list, int level);

}  // namespace Tolm
