#include "engine/strings/NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

namespace Tolm {

namespace {

bool isSpace(unsigned c) { return c == ' ' || (c >= 9 && c <= 13); }

WString asciiToWide(std::string_view text) { return WString(text.begin(), text.end()); }

// The ASCII prefix of a wide text: parsing stops at the first unit outside 0..127 anyway.
std::string wideToAscii(const WString& text) {
    std::string out;
    out.reserve(text.size());
    for (WChar c : text) {
        if (c > 127) break;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

float parseFloat(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const auto isDigit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    // A decimal number starts with a digit, or a point followed by a digit.
    if (!isDigit(i) && !(i < text.size() && text[i] == '.' && isDigit(i + 1))) return 0.0f;

    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Out of range both ways: a negative exponent means the value is too small.
        const std::string_view number(first, static_cast<size_t>(end - first));
        const size_t e = number.find_first_of("eE");
        const bool tooSmall = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tooSmall ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        return 0.0f;
    }
    if (negative) value = -value;
    // Rounded to float through double, as the original parse-then-convert did; values beyond
    // the float range become an infinity explicitly rather than by an out-of-range conversion.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

template <typename Char>
int parseInt(std::basic_string_view<Char> text) {
    size_t i = 0;
    while (i < text.size() && isSpace(static_cast<unsigned>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;  // saturated; the clamp below finishes it
        }
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

std::string toString(int value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

WString toWString(int value) { return asciiToWide(toString(value)); }

WString toWStringFloat(float value) {
    // 39 integer digits for FLT_MAX, a sign, a point and six decimals fit easily.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 6);
    const size_t length = std::min<size_t>(static_cast<size_t>(result.ptr - buffer), 20);
    return asciiToWide(std::string_view(buffer, length));
}

float toFloat(const WString& text) { return parseFloat(wideToAscii(text)); }
float toFloatNarrow(const std::string& text) { return parseFloat(text); }

int toInt(const std::string& text) { return parseInt(std::string_view(text)); }
int wideToInt(const WString& text) { return parseInt(WStringView(text)); }

}  // namespace Tolm

Tolm::WString boolToWideText(bool value) { return value ? u"true" : u"false"; }

bool wideTextToBool(const Tolm::WString& text) {
    const auto equalsIgnoringCase = [&](std::u16string_view word) {
        if (text.size() != word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i) {
            char16_t c = text[i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != word[i]) return false;
        }
        return true;
    };
    if (equalsIgnoringCase(u"true")) return true;
    if (equalsIgnoringCase(u"false")) return false;
    return Tolm::wideToInt(text) != 0;
}
