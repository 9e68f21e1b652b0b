// Mission records read from arbitrary profile lines: every read stays inside the lines, moves
// the index on by 12, reports a short tail, and a record written back reads the same.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "engine/strings/WideNarrow.h"
#include "game/profiles/MissionRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Tolm::WString> lines;
    for (const std::string& line : fuzzLines(data, size)) lines.push_back(Tolm::widen(line));
    const int count = static_cast<int>(lines.size());
    for (int index = size > 0 ? static_cast<int>(data[0] % 16) - 4 : 0; index < count;) {
        const int start = index;
        MissionRecord record;
        const bool whole = record.parse(index, lines);
        if (index != start + MissionRecord::kLines) __builtin_trap();
        if (whole != (start >= 0 && start + MissionRecord::kLines <= count)) __builtin_trap();

        std::vector<Tolm::WString> written;
        record.serialize(written);
        MissionRecord again;
        int at = 0;
        if (!again.parse(at, written) || !(again == record)) __builtin_trap();
    }
    return 0;
}
