/*
 * Both tests pass without a combat manager or when the trace returns a negative index; they differ
 * in whether a hit beyond the target still blocks the view.
 */
#include "game/level/LevelRayTest.h"

#include "game/level/LevelCombat.h"

namespace Level {

bool LevelRayTest::isVisible(const Tolm::Vec3& origin, const Tolm::Vec3& target, const Tolm::Vec3& direction) {
    if (combat == nullptr) return true;
    const CombatRayHit hit = combat->traceShot(origin, direction);
    if (hit.index < 0) return true;
    Tolm::Vec3 toTarget = target;
    toTarget -= origin;
    // A hit exactly at the target's distance does not block it.
    return !(toTarget.length() > hit.distance);
}

bool LevelRayTestSunlight::isVisible(const Tolm::Vec3& origin, const Tolm::Vec3&, const Tolm::Vec3& direction) {
    if (combat == nullptr) return true;
    return combat->traceShot(origin, direction).index < 0;
}

}  // namespace Level
