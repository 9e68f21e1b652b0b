#pragma once
// A live level with the real combat manager on a map of one animated model: nodes that walk
// a path, one that runs to the last frame and one that stands, all along +x; the camera
// looks down +x from the origin. Enemy types are made in memory on the combat fixtures'
// enemy model (parts body and head, 30 fps).
#include <memory>
#include <string>
#include <vector>

#include "CombatFixtures.h"
#include "LevelFakes.h"
#include "game/combat/EnemyType.h"
#include "game/combat/Mechanic.h"

namespace SpawnTest {

// The map model: 100 fps, 20 frames. "walk" goes from (10, 0, 0) one unit per frame along
// +x and stops at frame 10; "run" goes on to the last frame; "still" stands at (10, 0, 0);
// "hold" stands at (10, 0, 0) too.
Loader::Scene3DN pathModel();

class SpawnFixture : public LevelTest::LevelFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A type on the enemy model with a 2 s death clip (clip 4, "DEATH") and accuracy
    // settings that leave the hit rate 0.01 at any distance.
    EnemyType& addType(const std::string& name);
    // A spawn point on the map node of that name; returns its index.
    int addSpawn(const std::string& node, const std::vector<std::string>& parts, int stage = kStageNever);
    SpawnPoint& spawn(int index) { return mechanic->spawnPoints[static_cast<size_t>(index)]; }
    // The camera at eye looking along forward (z up).
    void look(const Tolm::Vec3& eye, const Tolm::Vec3& forward);
    void tick(int count = 1);
    // Player 0's damage: every hit on the hero adds 1.
    int heroDamage() const;
    Level::ZqMapNodeRef nodeRef(const std::string& name);
    // Writes the tuning file with the lines and loads it.
    void writeTuning(const std::string& lines);

    Mechanic* mechanic = nullptr;
    Tolm::Matrix44 camera;
    std::unique_ptr<CombatTest::LoadedModel> enemy;
    std::unique_ptr<CombatTest::LoadedModel> map;
};

}  // namespace SpawnTest
