#include "game/level/LevelHudLists.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/core/Log.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"

namespace Level {

namespace {

std::set<std::string>& reportedHudEntries() {
    static std::set<std::string> reported;
    return reported;
}

}  // namespace

void forgetReportedHudEntriesForTests() { reportedHudEntries().clear(); }

const HudHelper* hudEntry(const HudHelper* entries, int count, const HudList& list, int64_t number,
                          const char* suffix) {
    const int64_t index = number - list.first;
    if (index >= 0 && index < count) return &entries[index];
    const std::string name = list.prefix + std::to_string(number) + suffix;
    if (reportedHudEntries().insert(name).second)
        Tolm::logWarning(Tolm::engineLog, "HUD: there is no %s (%s%d to %s%d), nothing drawn\n", name.c_str(),
                         list.prefix, list.first, list.prefix, list.first + count - 1);
    return nullptr;
}

NumberedNames::NumberedNames(const char16_t* prefix, int first, int last, const char16_t* suffix) : first_(first) {
    for (int n = first; n <= last; ++n) names_.push_back(prefix + Tolm::widen(std::to_string(n)) + suffix);
}

const Tolm::WString& NumberedNames::operator()(int n) const {
    static const Tolm::WString none;
    const int i = n - first_;
    return i >= 0 && i < static_cast<int>(names_.size()) ? names_[static_cast<size_t>(i)] : none;
}

Tolm::Rect layoutRect(Level& level, const Tolm::WString& name) {
    float r[4];
    level.hud->helperRect(name, r);
    return {r[0], r[1], r[2], r[3]};
}

Tolm::Vec4 withAlpha(Tolm::Vec4 colour, float alpha) {
    colour.w = alpha;
    return colour;
}

Tolm::WString clockText(float seconds) {
    // A script's time fields reach the int's top, so minutes may lie beyond the int: the clock
    // then shows its greatest (or least) time, and NaN none. Far out, a float's step is wider
    // than a minute, so the seconds and hundredths are kept to their fields.
    if (std::isnan(seconds)) seconds = 0.0f;
    const float wholeMinutes = std::floor(seconds / 60.0f);
    if (wholeMinutes >= 2147483647.0f) return u"2147483647.59.99";
    if (wholeMinutes < -2147483648.0f) return u"-2147483648.00.00";
    const int minutes = static_cast<int>(wholeMinutes);
    const int wholeSeconds =
        std::clamp(static_cast<int>(std::floor(seconds - 60.0f * static_cast<float>(minutes))), 0, 59);
    const int hundredths = std::clamp(static_cast<int>((seconds - std::floor(seconds)) * 100.0f), 0, 99);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d", minutes, wholeSeconds, hundredths);
    return Tolm::widen(text);
}

}  // namespace Level
