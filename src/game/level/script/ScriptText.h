#pragma once
// How a level script line is taken apart: its argument list, its words and its times.
#include <cstdint>
#include <string>
#include <vector>

namespace Level {

// The text between the line's first "(" (or its start) and the first ")" after it (or the
// line's end), split at ",", empty tokens dropped, every whitespace character removed from
// each token: "(a b, c)" gives "ab" and "c". Replaces args.
void splitScriptArgs(std::vector<std::string>& args, const std::string& line);
// The same span split at every blank and ",", empty tokens dropped, nothing cleaned.
void splitScriptWords(const std::string& line, std::vector<std::string>& args);

// Minutes, seconds and hundredths "mm.ss.hh", each field at most two digits; reading stops
// at the first field that does not read and the fields not read keep what they hold.
struct ScriptClock {
    int minutes = 0;
    int seconds = 0;
    int hundredths = 0;

    void read(const std::string& text);
    // minutes * 60 + seconds + hundredths / 100, in double precision, as float.
    float value() const;
};

// A time argument in seconds; fields that do not read count 0.
float scriptTime(const std::string& token);

// The C library's number readers ("%d" fields read as scriptLong), kept from undefined
// results: no number gives 0, out of range values are clamped.
float scriptFloat(const std::string& token);
int32_t scriptLong(const std::string& token);
// Truncation towards zero that saturates instead of overflowing; NaN gives 0.
int32_t truncateToInt(double value);

}  // namespace Level
