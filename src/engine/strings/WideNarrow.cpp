/*
 * Converts between byte and 16-bit strings unit by unit, without decoding characters.
 */
#include "engine/strings/WideNarrow.h"

#include <cstdint>

namespace Tolm {

WString widen(const std::string& text) {
    WString out;
    out.reserve(text.size());
    // Going through signed char extends the sign even where plain char is unsigned.
    for (char c : text) out.push_back(static_cast<WChar>(static_cast<int16_t>(static_cast<signed char>(c))));
    return out;
}

std::string narrow(const WString& text) {
    std::string out;
    out.reserve(text.size());
    for (WChar c : text) out.push_back(static_cast<char>(c & 0xFF));
    return out;
}

}  // namespace Tolm
