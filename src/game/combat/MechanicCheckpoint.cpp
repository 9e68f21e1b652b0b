// The combat's part of the level checkpoint: the state of the moment copied aside by value.
// Nothing is loaded or released; the level takes the spawn points' colliders out of the
// collision world before a restore and makes new ones after it.
#include "game/combat/Mechanic.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <vector>

#include "game/combat/QuickTimeEvent.h"

namespace {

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

// One record per hot-seat turn.
struct CombatCheckpoint {
    MechanicState state;
    FlightCheckpoint flight;
    // Never destroyed: its destructor would empty the shared definition list at exit, which
    // may already be gone by then.
    PlayerWeapons* weapons = new PlayerWeapons;
};

CombatCheckpoint& record(int index) {
    static CombatCheckpoint records[Level::kCheckpointRecords];
    assert(index >= 0 && index < Level::kCheckpointRecords && "Mechanic: checkpoint record out of range");
    return records[index];
}

}  // namespace

const MechanicState& mechanicCheckpoint(int index) { return record(index).state; }
const PlayerWeapons& weaponCheckpoint(int index) { return *record(index).weapons; }

void clearWeaponCheckpoint() {
    for (int index = 0; index < Level::kCheckpointRecords; ++index) {
        for (PlayerWeaponSlot& slot : record(index).weapons->slots) {
            slot.current = slot.pending = nullptr;
            slot.weapons.clear();
        }
    }
}

void Mechanic::saveCheckpoint(int index) {
    CombatCheckpoint& kept = record(index);
    kept.state = static_cast<const MechanicState&>(*this);
    *kept.weapons = playerWeapons;
    FlightCheckpoint& saved = kept.flight;
    saved.projectiles = projectiles;
    saved.shotQueues.assign(std::begin(shotQueues), std::end(shotQueues));
    std::copy(std::begin(lastRound), std::end(lastRound), saved.lastRound);
    std::copy(std::begin(lastRoundHit), std::end(lastRoundHit), saved.lastRoundHit);
    saved.prompt = quickTimeEvent();
}

void Mechanic::restoreCheckpoint(int index) {
    const CombatCheckpoint& kept = record(index);
    static_cast<MechanicState&>(*this) = kept.state;
    playerWeapons = *kept.weapons;
    // The level has brought its particles back already: the trails' ids are those of the
    // checkpoint's projectiles, and the lost run's trails went with the particles.
    const FlightCheckpoint& saved = kept.flight;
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
