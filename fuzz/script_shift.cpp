// The move-script time shift over arbitrary input: byte 0 and 1 give the first and last line
// (signed), the next line the shift text, the rest the script's bytes. The rewritten script
// keeps its line count, lines outside the range keep their text, and every line that changed
// holds a time code whose seconds and hundredths are in range.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/strings/WideNarrow.h"
#include "game/shell/MoveScript.h"
#include "game/shell/ScriptLines.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The shift prints every line.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int first = static_cast<int8_t>(data[0]);
    const int last = static_cast<int8_t>(data[1]);
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t feed = rest.find('\n');
    const Tolm::WString shift = Tolm::widen(rest.substr(0, feed));
    ScriptLines script(feed == std::string::npos ? std::string() : rest.substr(feed + 1));
    const ScriptLines before = script;
    shiftScriptLines(script, shift, first, last);
    const ScriptLines after(script.bytes());
    if (after.lineCount() != before.lineCount()) __builtin_trap();
    const int end = last == -1 ? static_cast<int>(after.lineCount()) : last;
    for (size_t i = 0; i < after.lineCount(); ++i) {
        const std::string text = after.ascii(i);
        if (text == before.ascii(i)) continue;
        const int index = static_cast<int>(i);
        if (index < first || index > end) __builtin_trap();
        int minutes = -1, seconds = -1, hundredths = -1;
        bool found = false;
        for (size_t at = 0; at + 8 <= text.size() && !found; ++at)
            found = std::sscanf(text.c_str() + at, "%2d.%2d.%2d", &minutes, &seconds, &hundredths) == 3 &&
                    minutes >= 0 && seconds >= 0 && seconds < 60 && hundredths >= 0 && hundredths < 100;
        if (!found) __builtin_trap();
    }
    return 0;
}
