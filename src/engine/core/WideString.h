#pragma once
// Wide strings are 16-bit code units (UTF-16), whatever the platform's wchar_t.
#include <cstddef>
#include <string>
#include <string_view>

namespace Tolm {

using WChar = char16_t;
using WString = std::u16string;
using WStringView = std::u16string_view;

// The halves of a surrogate pair: a character beyond 16 bits takes a high half, then a low one.
constexpr bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
constexpr bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

// Whether a whole pair starts at unit i of the text.
constexpr bool pairStartsAt(WStringView text, std::size_t i) {
    return i + 1 < text.size() && isHighSurrogate(text[i]) && isLowSurrogate(text[i + 1]);
}

}  // namespace Tolm
