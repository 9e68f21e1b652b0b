/*
 * Parses a float prefix through from_chars, handling blanks and the sign itself because from_chars
 * takes neither leading blanks nor a plus.
 */
#include "render/shaders/TextNumber.h"

#include <charconv>
#include <cstring>

namespace Tolm_render {

float parseFloatText(const char* text) {
    if (text == nullptr) return 0.0f;
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '\v' || *text == '\f') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
        // from_chars accepts a minus itself, so without this check "--5" would come back as 5.
        if (*text == '-' || *text == '+') return 0.0f;
    }
    float value = 0.0f;
    const auto result = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        return 0.0f;
    }
    if (result.ec != std::errc()) return 0.0f;
    return negative ? -value : value;
}

}  // namespace Tolm_render
