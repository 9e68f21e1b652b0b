// The combat manager's hit-scan shots: the rays of a player's shot and their resolution.
#include "game/combat/Mechanic.h"

void Mechanic::playerShot(const Tolm::Matrix44&, int, Level::Level&, float, bool) {}

Tolm::Vec3 Mechanic::traceShot(const Tolm::Vec3&, const Tolm::Vec3&, float& distance, int&, Level::Level*, int, bool,
                               const Tolm::Matrix44&, float, Tolm::Vec3&, Tolm::Vec3&, Tolm::Vec3&, bool) {
    distance = -1.0f;
    return {};
}

void Mechanic::clearShotQueues() {
    for (ShotQueue& queue : shotQueues) queue.clear();
}

const WeaponDef* Mechanic::currentWeaponDef(int) const { return nullptr; }

bool Mechanic::mainWeaponNodeMatrix(const std::string&, Tolm::Matrix44&) const { return false; }
