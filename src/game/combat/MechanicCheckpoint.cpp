// The combat's part of the level checkpoint: the state of the moment copied aside by value.
// Nothing is loaded or released; the level takes the spawn points' colliders out of the
// collision world before a restore and makes new ones after it.
#include "game/combat/Mechanic.h"

namespace {

MechanicState& checkpoint() {
    static MechanicState state;
    return state;
}

// Never destroyed: its destructor would empty the shared definition list at exit, which may
// already be gone by then.
PlayerWeapons& weapons() {
    static PlayerWeapons* copy = new PlayerWeapons;
    return *copy;
}

}  // namespace

const MechanicState& mechanicCheckpoint() { return checkpoint(); }
const PlayerWeapons& weaponCheckpoint() { return weapons(); }

void clearWeaponCheckpoint() {
    for (PlayerWeaponSlot& slot : weapons().slots) {
        slot.current = slot.pending = nullptr;
        slot.weapons.clear();
    }
}

void Mechanic::saveCheckpoint() {
    checkpoint() = static_cast<const MechanicState&>(*this);
    weapons() = playerWeapons;
}

void Mechanic::restoreCheckpoint() {
    static_cast<MechanicState&>(*this) = checkpoint();
    playerWeapons = weapons();
}
