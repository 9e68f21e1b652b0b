#pragma once
// Bonus definition files: one entry of the level archive under "assets/bonuses/" per bonus.
// Only lines holding ":" count; the value starts two characters after the first ":" and runs
// to the end of the line. "Icon id:" gives the icon number, "Sound:" the sound, "Points:"
// the points (a line may hold several keys; each takes the same value, a later line of a key
// overrides). The bonus name comes from the entry's name.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Screen.h"

class Blob;

namespace Level {

class Level;
class LevelHud;

struct BonusFileContents {
    bool hasIcon = false;
    int32_t iconId = 0;
    bool hasSound = false;
    std::string sound;
    int32_t points = 0;
};

BonusFileContents readBonusFile(const std::vector<Tolm::WString>& lines);

// The name from just after the first "_" of the path (the last "/" when it has none) up to
// the first "." after that, or to the end of the path without one.
std::string bonusNameFromPath(const std::string& path);

// The whole-number value of a key as the C library reads it (leading blanks, a sign, decimal
// digits; nothing numeric gives 0), held within 32 bits.
int32_t bonusNumber(const Tolm::WString& value);

// Where a pop-up is drawn at its phase: the scale (grows and pulses while the phase is below
// 1, then shrinks), the icon's rectangle (mirrored for player slots 1 and 3, so that the icon
// flips) and the name and points rectangles, each scaled about the icon's centre. popup is
// the rectangle the pop-up flies along (Level::bonusPopupRect); growth the pulse's height.
struct BonusPopupPlacement {
    float scale = 1.0f;
    Tolm::Rect icon;
    Tolm::Rect name;
    Tolm::Rect score;
};
BonusPopupPlacement placeBonusPopup(const float popup[4], float phase, float growth, const float nameRect[4],
                                    const float scoreRect[4], int player);

// Every entry under "assets/bonuses/" of the archive as a definition of bonusDefs(), in the
// archive's listing order.
void loadBonusDefs(const Blob& archive, Level& owner, LevelHud& hud);

}  // namespace Level
