/*
 * Takes the text of a level script line apart. Both splitters work on the view that argumentSpan
 * cuts out of the line and differ in what ends a token: commas alone, or blanks as well. A token
 * can then go to the time and number readers, which give a value even for text they cannot read
 * instead of failing.
 */
#include "game/level/script/ScriptText.h"

#include <climits>
#include <cmath>
#include <string_view>
#include <cstdlib>

#include "engine/strings/TextTokens.h"

namespace Level {
namespace {

// The view points into line, so it must not outlive that string. The ")" is searched from behind
// the "(", so one standing earlier in the line is ignored.
std::string_view argumentSpan(const std::string& line) {
    const std::size_t open = line.find('(');
    const std::size_t begin = open == std::string::npos ? 0 : open + 1;
    const std::size_t close = line.find(')', begin);
    return std::string_view(line).substr(begin, close == std::string::npos ? std::string::npos : close - begin);
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// One "%2d" field: blanks skipped, then at most two characters of an optional sign and
// digits. False when no digit was read.
bool readField(const char*& p, int& field) {
    while (isSpace(*p)) ++p;
    // The two characters are counted from here, sign included: "-12" reads as -1 and leaves the
    // "2" unread.
    const char* start = p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int value = 0;
    int digits = 0;
    while (p - start < 2 && *p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        ++digits;
    }
    if (digits == 0) return false;
    field = negative ? -value : value;
    return true;
}

}  // namespace

void splitScriptArgs(std::vector<std::string>& args, const std::string& line) {
    // Split at ",", dropping empty slices, then strip the blanks of each slice (a slice of
    // blanks alone stays as an empty token).
    args.clear();
    const std::string_view span = argumentSpan(line);
    std::size_t begin = 0;
    while (begin < span.size()) {
        std::size_t end = span.find(',', begin);
        if (end == std::string_view::npos) end = span.size();
        if (end > begin) {
            std::string& token = args.emplace_back();
            for (std::size_t i = begin; i < end; ++i)
                if (!isSpace(span[i])) token += span[i];
        }
        begin = end + 1;
    }
}

void splitScriptWords(const std::string& line, std::vector<std::string>& args) {
    Tolm::splitNarrow(std::string(argumentSpan(line)), args, " ,", false);
}

void ScriptClock::read(const std::string& text) {
    const char* p = text.c_str();
    // At the end of the text *p++ steps past the terminating zero, so a mismatch has to return
    // before p is read again. "5" sets the minutes alone.
    if (!readField(p, minutes) || *p++ != '.') return;
    if (!readField(p, seconds) || *p++ != '.') return;
    (void)readField(p, hundredths);
}

// "01.30.50" gives 60 + 30 + 0.5 = 90.5.
float ScriptClock::value() const {
    return static_cast<float>(minutes * 60.0 + seconds + hundredths * 0.01);
}

float scriptTime(const std::string& token) {
    ScriptClock clock;
    clock.read(token);
    return clock.value();
}

float scriptFloat(const std::string& token) {
    return static_cast<float>(std::strtod(token.c_str(), nullptr));
}

int32_t scriptLong(const std::string& token) {
    // Read in 64 bits first, so a number beyond int32_t can still be compared and clamped:
    // "3000000000" gives 2147483647.
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t truncateToInt(double value) {
    // Converting NaN or an out of range double to an integer is undefined, so these tests must
    // come before the cast. In range, 1.9 gives 1 and -1.9 gives -1.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace Level
