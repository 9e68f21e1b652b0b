// The move-script time shift over arbitrary input: byte 0 and 1 give the first and last line
// (signed), the next line the shift text, the rest the script. The script keeps its line
// count, lines outside the range keep their text, and every line that changed holds a time
// code whose seconds and hundredths are in range.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/strings/WideNarrow.h"
#include "FuzzLines.h"
#include "game/shell/MoveScript.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The shift prints every line.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int first = static_cast<int8_t>(data[0]);
    const int last = static_cast<int8_t>(data[1]);
    std::vector<std::string> parts = fuzzLines(data + 2, size - 2);
    const Tolm::WString shift = Tolm::widen(parts[0]);
    std::vector<Tolm::WString> lines;
    for (size_t i = 1; i < parts.size(); ++i) lines.push_back(Tolm::widen(parts[i]));
    const std::vector<Tolm::WString> before = lines;
    shiftScriptLines(lines, shift, first, last);
    if (lines.size() != before.size()) __builtin_trap();
    const int end = last == -1 ? static_cast<int>(lines.size()) : last;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == before[i]) continue;
        const int index = static_cast<int>(i);
        if (index < first || index > end) __builtin_trap();
        int minutes = -1, seconds = -1, hundredths = -1;
        const std::string text = Tolm::narrow(lines[i]);
        bool found = false;
        for (size_t at = 0; at + 8 <= text.size() && !found; ++at)
            found = std::sscanf(text.c_str() + at, "%2d.%2d.%2d", &minutes, &seconds, &hundredths) == 3 &&
                    minutes >= 0 && seconds >= 0 && seconds < 60 && hundredths >= 0 && hundredths < 100;
        if (!found) __builtin_trap();
    }
    return 0;
}
