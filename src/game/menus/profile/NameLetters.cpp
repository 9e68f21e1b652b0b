#include "game/menus/profile/NameLetters.h"

namespace {

bool isHigh(char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool isLow(char16_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

}  // namespace

std::vector<Tolm::WString> lettersOf(const Tolm::WString& text, bool strayHalves) {
    std::vector<Tolm::WString> letters;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (isHigh(unit) && i + 1 < text.size() && isLow(text[i + 1])) {
            letters.push_back(text.substr(i++, 2));
        } else if (strayHalves || (!isHigh(unit) && !isLow(unit))) {
            letters.emplace_back(1, unit);
        }
    }
    return letters;
}

Tolm::WString TypedLetters::take(char16_t unit) {
    const char16_t high = high_;
    high_ = isHigh(unit) ? unit : 0;
    if (isHigh(unit)) return {};
    if (isLow(unit)) return high != 0 ? Tolm::WString{high, unit} : Tolm::WString();
    return Tolm::WString(1, unit);
}
