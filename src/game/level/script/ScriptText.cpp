#include "game/level/script/ScriptText.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/strings/TextTokens.h"

namespace Level {
namespace {

std::string argumentSpan(const std::string& line) {
    const std::size_t open = line.find('(');
    const std::size_t begin = open == std::string::npos ? 0 : open + 1;
    const std::size_t close = line.find(')', begin);
    return line.substr(begin, close == std::string::npos ? std::string::npos : close - begin);
}

}  // namespace

void splitScriptArgs(std::vector<std::string>& args, const std::string& line) {
    Tolm::splitNarrow(argumentSpan(line), args, ",", false);
    for (std::string& arg : args) arg = Tolm::removeSpacesNarrow(arg);
}

void splitScriptWords(const std::string& line, std::vector<std::string>& args) {
    Tolm::splitNarrow(argumentSpan(line), args, " ,", false);
}

void ScriptClock::read(const std::string& text) {
    (void)std::sscanf(text.c_str(), "%2d.%2d.%2d", &minutes, &seconds, &hundredths);
}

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
    const long long value = std::strtoll(token.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace Level
