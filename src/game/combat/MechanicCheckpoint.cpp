// The combat's part of the level checkpoint: the state of the moment copied aside by value.
// Nothing is loaded or released; the level takes the spawn points' colliders out of the
// collision world before a restore and makes new ones after it.
#include "game/combat/Mechanic.h"

namespace {

MechanicState& checkpoint() {
    static MechanicState state;
    return state;
}

}  // namespace

const MechanicState& mechanicCheckpoint() { return checkpoint(); }

void Mechanic::saveCheckpoint() { checkpoint() = static_cast<const MechanicState&>(*this); }

void Mechanic::restoreCheckpoint() { static_cast<MechanicState&>(*this) = checkpoint(); }
