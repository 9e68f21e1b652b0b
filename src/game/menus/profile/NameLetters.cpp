/*
 * Cuts UTF-16 text into letters, with a surrogate pair as one, either from a whole string or from
 * units that arrive one at a time.
 */
#include "game/menus/profile/NameLetters.h"

std::vector<Tolm::WString> lettersOf(const Tolm::WString& text, bool strayHalves) {
    std::vector<Tolm::WString> letters;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (Tolm::pairStartsAt(text, i)) {
            letters.push_back(text.substr(i++, 2));
        } else if (strayHalves || (!Tolm::isHighSurrogate(unit) && !Tolm::isLowSurrogate(unit))) {
            letters.emplace_back(1, unit);
        }
    }
    return letters;
}

Tolm::WString TypedLetters::take(char16_t unit) {
    // A waiting high half lasts for one more unit only: its low half completes it, and anything
    // else replaces or drops it.
    const char16_t high = high_;
    high_ = Tolm::isHighSurrogate(unit) ? unit : 0;
    if (Tolm::isHighSurrogate(unit)) return {};
    if (Tolm::isLowSurrogate(unit)) return high != 0 ? Tolm::WString{high, unit} : Tolm::WString();
    return Tolm::WString(1, unit);
}
