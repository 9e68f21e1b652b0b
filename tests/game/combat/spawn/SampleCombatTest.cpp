// The sample mission's combat data in a live level: the map's stage layers and colliders, and
// a kill of the sample grunt.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "AiFixture.h"
#include "engine/files/MemFile.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/CombatLoad.h"
#include "game/level/Level.h"
#include "scene/object/Object.h"

namespace SpawnTest {
namespace {

namespace fs = std::filesystem;

const fs::path kRun = TOLM_RUN_DIR;
const fs::path kContent = TOLM_CONTENT_DIR;

// A file that can't be opened yields an empty vector and no error, so callers must test for
// emptiness themselves.
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A model of the run folder, with the geometry that rays are traced against.
class RunModel {
public:
    // The body runs once all members are built, so bytes_ is already filled although it is
    // declared last. With no bytes, loaded stays false and load is not called.
    explicit RunModel(const fs::path& path) : bytes_(readFile(path)) {
        Tolm::MemFile file(bytes_.data(), static_cast<int32_t>(bytes_.size()), Tolm::kFileRead, path.string().c_str());
        loaded = !bytes_.empty() && object.load(&file, Tolm::Object::kKeepQueryGeometry, nullptr);
    }
    Tolm::Object object;
    bool loaded = false;

private:
    std::vector<uint8_t> bytes_;
};

// Fills the combat lists from the sample's own files. The tests rely on the order of the names
// given to loadEnemyTypes: grunt is type 0 and runner is type 1, which holds only because SetUp
// empties the lists first.
class SampleCombatTest : public AiFixture {
protected:
    void SetUp() override {
        AiFixture::SetUp();
        combatLists().clear();
        CombatTest::FixtureAssets assets;
        grunt = std::make_unique<RunModel>(kRun / "data/assets/grunt.3DN");
        runner = std::make_unique<RunModel>(kRun / "data/assets/runner.3DN");
        // A fatal failure in SetUp keeps the test body from running, so the tests use the models
        // and types without checking them again.
        ASSERT_TRUE(grunt->loaded && runner->loaded);
        assets.objects["data/assets/grunt.3DN"] = &grunt->object;
        assets.objects["data/assets/runner.3DN"] = &runner->object;
        const std::vector<uint8_t> bytes = readFile(kRun / "data/ai.zip");
        ASSERT_FALSE(bytes.empty());
        Blob archive("ai.zip", std::vector<uint8_t>(bytes), nullptr);
        beginCombatLoad(combatLists());
        loadEnemyTypes({"grunt", "runner"}, archive, assets, combatLists());
        loadCollisionMaterials((kContent / "data/assets/decals/CollisionParticles.dat").string(), assets,
                               combatLists());
        ASSERT_EQ(combatLists().enemyTypes.size(), 2u);
        ASSERT_EQ(combatLists().enemyTypes[0].model, &grunt->object);
    }
    // The enemy types hold plain pointers to these models' objects, as the last check in SetUp
    // shows, so the models must live as long as the types are used.
    std::unique_ptr<RunModel> grunt, runner;
};

TEST_F(SampleCombatTest, MapGivesItsStagesAndConcreteColliders) {
    RunModel map(kRun / "data/assets/level23/level.3DN");
    ASSERT_TRUE(map.loaded);
    // Only the sample map may supply layers here, so other models go first. The list is emptied
    // again after initLayers because map is a local, and its pointer would dangle once the test
    // returns.
    level().map.models.clear();
    level().map.models.push_back(&map.object);
    mechanic->initLayers({}, level().map, "", level());
    level().map.models.clear();

    std::map<std::string, int32_t> keys;
    for (const SpawnPoint& s : mechanic->spawnPoints) keys[s.spawnName] = s.stageKey;
    EXPECT_EQ(keys, (std::map<std::string, int32_t>{
                        {"g1", 0}, {"g2", 0}, {"r1", 1}, {"g3", 1}, {"g4", 2}, {"r2", 2}, {"late", kStageNever}}));
    for (const SpawnPoint& s : mechanic->spawnPoints) {
        EXPECT_FALSE(s.live()) << s.spawnName;
        if (s.typeNames[0] == "runner") {
            EXPECT_GT(s.pathLength, 10.0f) << s.spawnName << " walks its path";
        }
    }

    EXPECT_EQ(mechanic->colliderNames, std::vector<std::string>{"world"});
    struct Shot {
        const char* target;
        Tolm::Vec3 from, direction;
    };
    const Shot shots[] = {{"ground", {50, 50, 10}, {0, 0, -1}},
                          {"wall", {0, 0, 2.5f}, {0, 1, 0}},
                          {"crate", {5, 0, 0.5f}, {0, 1, 0}},
                          {"ramp", {-10, 0, 0.5f}, {0, 1, 0}}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.target);
        RayResult result;
        collisionWorld().rayQuery(shot.from, shot.direction, result);
        // A negative distance means nothing was hit. This check and the next are fatal because the
        // lines after them follow the zone pointer.
        ASSERT_GE(result.distance, 0.0f);
        ASSERT_NE(result.owner.zone, nullptr);
        EXPECT_EQ(result.owner.zone->colliderNameId, 0);
        EXPECT_EQ(result.owner.zone->hitKind, kHitStatic);
        EXPECT_EQ(combatLists().collisionMaterials[result.owner.zone->material].name, "concrete");
    }
}

TEST_F(SampleCombatTest, HeadShotKillsTheGruntOnce) {
    writeTuning("26:1000\n");
    EnemyType& type = combatLists().enemyTypes[0];
    type.setupHitZones(combatLists().collisionMaterials, 0, collisionWorld(), combatLists().modelEvents);
    const int index = addSpawn("still", {"grunt", "std", "g1"}, 0);
    mechanic->activate(index, level(), -1, -1, 1.0f);
    EXPECT_EQ(spawn(index).stateName, "ATTACK(STA)");
    // A drawn frame asks the next tick to move the colliders to the enemies' poses.
    mechanic->refreshColliders();
    tick();

    // Taking the height from the zone itself sends the ray through the head's centre whatever the
    // model's size. The still node is at y = 0 and z = 0, so no offset is needed.
    const float headHeight = type.hitZones.at("head")[0].center.z;
    RayResult result;
    collisionWorld().rayQuery({0, 0, headHeight}, {1, 0, 0}, result);
    ASSERT_GE(result.distance, 0.0f);
    ASSERT_NE(result.owner.zone, nullptr);
    ASSERT_EQ(result.owner.zone->name, "head");

    bool head = false;
    // The hit goes straight to the spawn point with the zone the ray found, without a weapon or a
    // player's shot. head starts false, so a true value afterwards came from this call.
    spawn(index).takeHit(camera, 0, result.owner.zone->name, result.owner.zone->colliderNameId, level(), 100.0f,
                         head, true);
    EXPECT_TRUE(head);
    EXPECT_EQ(spawn(index).deaths, 1);
    EXPECT_EQ(spawn(index).anim.currentClip(), type.deathClips.at("DEATH_ZONE(head)"));
    EXPECT_EQ(bonuses(0), std::vector<std::string>{"HEAD"});

    mechanic->level = &level();
    std::vector<Level::PointsPopup> popups;
    int ticks = 0;
    // The cap turns an enemy that is never freed into a failed check instead of an endless loop.
    // Pop-ups are gathered after every tick, so one in total means the kill was shown once.
    while (spawn(index).live() && ticks < 1000) {
        tick();
        mechanic->collectWarnings(popups);
        ++ticks;
    }
    EXPECT_FALSE(spawn(index).live()) << "freed when its death clip ended";
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].points, 200);
    EXPECT_EQ(popups[0].player, 0);
}

}  // namespace
}  // namespace SpawnTest
