/*
 * Small text and focus helpers for the profile screens; numbered element names are built once and
 * then served from a cache.
 */
#include "game/profiles/screens/ScreenElements.h"

#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "engine/strings/WideNarrow.h"
#include "game/gui/GuiState.h"
#include "game/state/Localisation.h"

namespace ProfileScreens {

const Tolm::WString& numbered(const char16_t* prefix, int value, const char16_t* suffix) {
    // Keyed by the texts themselves: equal literals need not share an address.
    static std::map<std::tuple<Tolm::WString, int, Tolm::WString>, Tolm::WString, std::less<>> names;
    // The key holds views, and std::less<> compares them with the stored strings, so a repeated
    // lookup copies no text.
    const auto key = std::make_tuple(Tolm::WStringView(prefix), value, Tolm::WStringView(suffix));
    auto found = names.find(key);
    if (found == names.end())
        found = names.emplace(std::make_tuple(Tolm::WString(prefix), value, Tolm::WString(suffix)),
                              Tolm::WString(prefix) + number(value) + suffix)
                    .first;
    // Entries are never erased and map nodes do not move, so the reference stays valid as more
    // names are added.
    return found->second;
}

Tolm::WString number(int value) { return Tolm::widen(std::to_string(value)); }

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }

bool focusMode() { return guiFocusMode(-1) == kGuiFocusMode; }

}  // namespace ProfileScreens
