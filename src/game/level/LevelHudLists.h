#pragma once
// How the render and the HUD find their helpers. Several entries are picked by numbers from
// weapon and enemy data (a targeter, an icon, a muzzle-flash or blood variant, a hit side);
// those are checked against the lists the load fills, and a number outside them draws nothing,
// logged once per helper name.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Screen.h"
#include "engine/math/Vector.h"
#include "game/level/LevelHudAssets.h"

namespace Level {

class Level;

// A numbered list of the HUD: its name and the number of its first entry.
struct HudList {
    const char* prefix;
    int first;
};
inline constexpr HudList kTargeters{"HELPER_Trg", 1};
inline constexpr HudList kWeaponIcons{"HELPER_Gun", 1};
inline constexpr HudList kMuzzleFlashes{"HELPER_Muzzl", 1};
inline constexpr HudList kBloodMarks{"HELPER_hitMark", 1};
inline constexpr HudList kHitSides{"HELPER_hit", 0};

// The entry of the number; null, logged once per name, outside the list. The number is wide, so
// that one from data at the int's top can still be taken one on.
const HudHelper* hudEntry(const HudHelper* entries, int count, const HudList& list, int64_t number,
                          const char* suffix = "");
// The names logged so far are forgotten, so that a test sees its own names logged.
void forgetReportedHudEntriesForTests();
template <size_t N>
const HudHelper* hudEntry(const std::array<HudHelper, N>& entries, const HudList& list, int64_t number,
                          const char* suffix = "") {
    return hudEntry(entries.data(), static_cast<int>(N), list, number, suffix);
}

// The names prefix + n + suffix for n = first..last, made once: the HUD asks for the same few
// names every frame.
class NumberedNames {
public:
    NumberedNames(const char16_t* prefix, int first, int last, const char16_t* suffix = u"");
    // Empty for a number outside first..last.
    const Tolm::WString& operator()(int n) const;

private:
    int first_;
    std::vector<Tolm::WString> names_;
};
// Per player: prefix + 1..4.
inline NumberedNames playerNames(const char16_t* prefix) { return NumberedNames(prefix, 1, 4); }

// The layout's rectangle of the helper (zero when the layout has none).
Tolm::Rect layoutRect(Level& level, const Tolm::WString& name);

inline constexpr Tolm::Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
Tolm::Vec4 withAlpha(Tolm::Vec4 colour, float alpha);
// The whole picture.
inline constexpr Tolm::Rect kWholePart{0.0f, 0.0f, 1.0f, 1.0f};
// GUI images are alpha-blended (the 2D blend mode 1).
inline constexpr int kHudBlend = 1;

// "%02d.%02d.%02d" of whole minutes, seconds and hundredths. NaN reads "00.00.00"; minutes
// beyond the int range read as its ends.
Tolm::WString clockText(float seconds);

}  // namespace Level
