#include "game/level/LevelHudLists.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "engine/core/Log.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"

namespace Level {

bool hudListName(const HudList& list, int number, const char* suffix, std::string& name) {
    name = list.prefix + std::to_string(number) + suffix;
    if (number >= list.first && number <= list.last) return true;
    static std::set<std::string> reported;
    if (reported.insert(name).second)
        Tolm::logWarning(Tolm::engineLog, "HUD: no %s (the HUD holds %s%d to %s%d), not drawn\n", name.c_str(),
                         list.prefix, list.first, list.prefix, list.last);
    return false;
}

std::string playerName(const char* prefix, int player) { return prefix + std::to_string(player); }

Tolm::Image* hudImage(const Level& level, const std::string& name) {
    const auto found = level.hudImages.find(name);
    return found != level.hudImages.end() ? found->second : nullptr;
}

Tolm::Rect hudRect(Level& level, const std::string& name) {
    const auto found = level.hudRects.find(name);
    if (found != level.hudRects.end()) return {found->second[0], found->second[1], found->second[2], found->second[3]};
    float r[4];
    level.hud->helperRect(Tolm::widen(name), r);
    return {r[0], r[1], r[2], r[3]};
}

Tolm::Vec4 withAlpha(Tolm::Vec4 colour, float alpha) {
    colour.w = alpha;
    return colour;
}

std::u16string clockText(float seconds) {
    const int minutes = static_cast<int>(std::floor(seconds / 60.0f));
    const int wholeSeconds = static_cast<int>(std::floor(seconds - 60.0f * static_cast<float>(minutes)));
    const int hundredths = static_cast<int>((seconds - std::floor(seconds)) * 100.0f);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d", minutes, wholeSeconds, hundredths);
    return Tolm::widen(text);
}

}  // namespace Level
