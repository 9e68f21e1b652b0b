// The weapon data readers over arbitrary bytes: the first byte picks a ".gun" file, a
// projectile file or a level's weapon list, the rest is the file, read from an archive of its
// own. None of them has a fatal error.
#include <cstdint>
#include <vector>

#include "game/combat/CombatCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const CombatFileKind kinds[] = {CombatFileKind::Weapon, CombatFileKind::Projectile,
                                           CombatFileKind::UsedWeapons};
    static const char* const names[] = {"fuzz.gun", "projectiles/fuzz", "_usedavatars"};
    const unsigned pick = data[0] % 3;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (checkCombatFile(kinds[pick], names[pick], bytes).error) __builtin_trap();
    return 0;
}
