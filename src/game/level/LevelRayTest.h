#pragma once
// The lens flares' visibility tests: one ray from the origin along the direction through the
// combat manager's ray query, without effects.
#include "game/level/map/Flare.h"

namespace Level {

class LevelCombat;
class ZqMap;

// Visible unless something lies nearer than the target.
class LevelRayTest : public VisibilityTest {
public:
    bool isVisible(const Tolm::Vec3& origin, const Tolm::Vec3& target, const Tolm::Vec3& direction) override;

    LevelCombat* combat = nullptr;
    ZqMap* map = nullptr;
};

// Visible when the ray meets nothing at all (the sun lies beyond everything).
class LevelRayTestSunlight : public VisibilityTest {
public:
    bool isVisible(const Tolm::Vec3& origin, const Tolm::Vec3& target, const Tolm::Vec3& direction) override;

    LevelCombat* combat = nullptr;
    ZqMap* map = nullptr;
};

}  // namespace Level
