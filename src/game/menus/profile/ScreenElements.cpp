/*
 * Makes numbered element names and passes on text lookups and the focus test. Names stay in a
 * static map whose nodes do not move, so a reference from numbered stays valid while more names
 * are added.
 */
#include "game/menus/profile/ScreenElements.h"

#include <map>
#include <string>

#include "engine/strings/WideNarrow.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"

namespace ProfileScreens {

namespace {

// A made name's parts, kept (Name) or looked up (Lookup); keyed by the texts themselves, as
// equal literals need not share an address.
struct Name {
    Tolm::WString prefix;
    int value;
    Tolm::WString suffix;
};
struct Lookup {
    Tolm::WStringView prefix;
    int value;
    Tolm::WStringView suffix;
};
struct NameOrder {
    using is_transparent = void;
    // A template, so that find can compare a kept Name with a Lookup through views, without
    // building strings for names already made. The value compares as a number: row 2 sorts before
    // row 10.
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const int prefixes = Tolm::WStringView(a.prefix).compare(b.prefix);
        if (prefixes != 0) return prefixes < 0;
        if (a.value != b.value) return a.value < b.value;
        return Tolm::WStringView(a.suffix) < Tolm::WStringView(b.suffix);
    }
};

}  // namespace

const Tolm::WString& numbered(const char16_t* prefix, int value, const char16_t* suffix) {
    static std::map<Name, Tolm::WString, NameOrder> names;
    auto found = names.find(Lookup{prefix, value, suffix});
    if (found == names.end())
        found = names.emplace(Name{prefix, value, suffix}, Tolm::WString(prefix) + number(value) + suffix).first;
    return found->second;
}

Tolm::WString number(int value) { return Tolm::widen(std::to_string(value)); }

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }

bool focusMode() { return guiFocusMode(-1) == kGuiFocusMode; }

}  // namespace ProfileScreens
