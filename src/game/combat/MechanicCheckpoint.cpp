// The combat's part of the level checkpoint: the state of the moment copied aside by value.
// Nothing is loaded or released; the level takes the spawn points' colliders out of the
// collision world before a restore and makes new ones after it.
#include "game/combat/Mechanic.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "game/combat/QuickTimeEvent.h"

namespace {

MechanicState& checkpoint() {
    static MechanicState state;
    return state;
}

// What is in flight at the checkpoint: the projectiles, the rays waiting in the shot queues
// with their rounds, and the gesture prompt. A retry brings these back, never the lost run's:
// its grenades and late rays would land among the enemies brought back and count, and its
// prompt would stay on the screen and take an answer.
struct FlightCheckpoint {
    std::vector<Projectile> projectiles;
    std::vector<ShotQueue> shotQueues;
    uint32_t lastRound[4] = {};
    uint32_t lastRoundHit[4] = {};
    QuickTimeState prompt;
};

FlightCheckpoint& flight() {
    static FlightCheckpoint saved;
    return saved;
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
    FlightCheckpoint& saved = flight();
    saved.projectiles = projectiles;
    saved.shotQueues.assign(std::begin(shotQueues), std::end(shotQueues));
    std::copy(std::begin(lastRound), std::end(lastRound), saved.lastRound);
    std::copy(std::begin(lastRoundHit), std::end(lastRoundHit), saved.lastRoundHit);
    saved.prompt = quickTimeEvent();
}

void Mechanic::restoreCheckpoint() {
    static_cast<MechanicState&>(*this) = checkpoint();
    playerWeapons = weapons();
    // The level has brought its particles back already: the trails' ids are those of the
    // checkpoint's projectiles, and the lost run's trails went with the particles.
    const FlightCheckpoint& saved = flight();
    projectiles = saved.projectiles;
    for (size_t p = 0; p < saved.shotQueues.size() && p < std::size(shotQueues); ++p) {
        shotQueues[p] = saved.shotQueues[p];
        shotQueues[p].resolver = this;
    }
    std::copy(std::begin(saved.lastRound), std::end(saved.lastRound), lastRound);
    std::copy(std::begin(saved.lastRoundHit), std::end(saved.lastRoundHit), lastRoundHit);
    static_cast<QuickTimeState&>(quickTimeEvent()) = saved.prompt;
    // The ring is not kept: what the lost run's last shots left at the weapon goes.
    shotEffects = ShotEffectRing();
}
