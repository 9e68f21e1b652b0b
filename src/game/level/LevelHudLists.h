#pragma once
// The HUD's images and rectangles as the render and the HUD look them up. Several names are
// built from weapon and enemy data (a targeter, an icon, a muzzle-flash or blood variant, a
// hit side); those are checked against the numbers the load fills, and a name outside them
// draws nothing, logged once per name.
#include <string>

#include "engine/math/Screen.h"
#include "engine/math/Vector.h"

namespace Tolm {
class Image;
}

namespace Level {

class Level;

// The numbered HUD lists and the numbers the load fills of each.
struct HudList {
    const char* prefix;
    int first;
    int last;
};
inline constexpr HudList kTargeters{"HELPER_Trg", 1, 5};
inline constexpr HudList kWeaponIcons{"HELPER_Gun", 1, 14};
inline constexpr HudList kMuzzleFlashes{"HELPER_Muzzl", 1, 8};
inline constexpr HudList kBloodMarks{"HELPER_hitMark", 1, 6};
inline constexpr HudList kHitSides{"HELPER_hit", 0, 2};

// prefix + number (+ suffix) into name; false, logged once per name, outside the list.
bool hudListName(const HudList& list, int number, const char* suffix, std::string& name);

// A helper name followed by a player number 1..4.
std::string playerName(const char* prefix, int player);

// The loaded image of the helper; null when the load has none.
Tolm::Image* hudImage(const Level& level, const std::string& name);
// The helper's rectangle: the one the load stored, else the layout's (zero without either).
Tolm::Rect hudRect(Level& level, const std::string& name);

// The colours of the HUD.
inline constexpr Tolm::Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
Tolm::Vec4 withAlpha(Tolm::Vec4 colour, float alpha);
// The whole picture.
inline constexpr Tolm::Rect kWholePart{0.0f, 0.0f, 1.0f, 1.0f};
// GUI images are alpha-blended (the 2D blend mode 1).
inline constexpr int kHudBlend = 1;

// "%02d.%02d.%02d" of whole minutes, seconds and hundredths.
std::u16string clockText(float seconds);

}  // namespace Level
