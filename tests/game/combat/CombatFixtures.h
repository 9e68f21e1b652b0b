#pragma once
// Fixtures of the combat tests: archives made in memory, enemy and level models made with the
// 3DN writer and loaded as objects, and assets that hand those objects out and record what
// was asked of them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/Blob.h"
#include "engine/math/Vector.h"
#include "game/combat/CombatAssets.h"
#include "loader/tdn/Scene3DN.h"
#include "nullrender/NullRender.h"
#include "scene/object/Object.h"

namespace CombatTest {

// An archive of the given entries (name to text).
std::unique_ptr<Blob> makeArchive(const std::map<std::string, std::string>& entries);

// A box of half-size h at centre c, its faces turned outwards, appended as one mesh node.
int addBoxNode(Loader::Scene3DN& scene, const char* name, int layer, const Tolm::Vec3& centre, float h);
// The enemy model: layers "DIST(0)_NAME(body)", "DIST(0)_COLID(flesh)_ZONE(body)" and
// "DIST(0)_COLID(flesh)_ZONE(head)"; nodes ALL (layer 0), body (layer 1, box around z 1) and
// head (layer 2, box around z 2.5); 30 fps, 100 frames.
Loader::Scene3DN enemyModel();
// The enemy model with a third zone, "legs" (layer 3, box around z 0.25).
Loader::Scene3DN threeZoneEnemyModel();
// A flat grid of quads facing +z at z = 0 over [-size/2, size/2]^2 with cells x cells quads,
// on the node "ground_Colid(concrete)".
Loader::Scene3DN groundModel(float size, int cells);

// An object loaded from a scene (ready at once).
class LoadedModel {
public:
    explicit LoadedModel(const Loader::Scene3DN& scene);
    Tolm::Object object;

private:
    std::vector<uint8_t> bytes_;
};

// Hands out the objects registered by path; sound names asked for are recorded, every sound
// is a distinct non-null fake pointer, images too.
class FixtureAssets final : public CombatAssets {
public:
    Tolm::Object* loadObject(const std::string& path) override;
    Tolm::Image* loadImage(const std::string& path) override;
    Tolm::Sound_Buffer* getSound(const std::string& name) override;
    void keepAlive() override { ++keepAlives; }

    std::map<std::string, Tolm::Object*> objects;
    std::vector<std::string> objectRequests;
    std::vector<std::string> sounds;
    std::vector<std::string> images;
    int keepAlives = 0;

private:
    char fakes_[64] = {};
};

}  // namespace CombatTest
