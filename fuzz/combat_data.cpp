// The combat data readers over arbitrary bytes: the first byte picks the reader (enemy type,
// AI script, frame file, model event script, construct list, collision materials), the rest is
// the file, read from an archive of its own. A fatal data error is an answer, not a fault.
#include <cstdint>
#include <vector>

#include "game/combat/CombatCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto kind = static_cast<CombatFileKind>(1 + data[0] % 6);
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const auto error = checkCombatFile(kind, "fuzz", bytes).error;
    if (error && error->message.empty()) __builtin_trap();
    return 0;
}
