/*
 * These tests feed layer and node names to the mechanic's initLayers and check the spawn points
 * and colliders it builds from them. A test describes small map models, calls init once they are
 * in the level's map, then reads the spawn points directly or probes colliders with rays. Layer
 * names carry the stage, while node names carry the enemy or construct, AI script, view flags,
 * spawn name and collider material. The combat lists must be filled before init, because materials
 * and constructs are looked up there by name.
 */
#include "SpawnFixture.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/level/Level.h"
#include "game/level/map/EditorNode.h"
#include "game/level/map/LodAsset.h"
#include "game/shell/RunMode.h"

namespace SpawnTest {
namespace {

struct FixtureNode {
    const char* name;
    // Index into the layer names given to addModel along with this node.
    int layer;
};

class LayerInitTest : public SpawnFixture {
protected:
    void SetUp() override {
        SpawnFixture::SetUp();
        level().map.models.clear();
        addType("grunt");
        // The push order fixes the material numbers that the collider tests expect: metal is 0 and
        // concrete is 1.
        for (const char* name : {"metal", "concrete"}) {
            CollisionMaterial material;
            material.name = name;
            combatLists().collisionMaterials.push_back(material);
        }
    }
    void TearDown() override {
        // The map holds plain pointers into the models member, which is destroyed only after
        // TearDown, so they are dropped while their targets still exist.
        level().map.models.clear();
        SpawnFixture::TearDown();
    }
    // One more map model: its layers, and nodes as boxes placed one unit apart along y at
    // x 10, so a ray along +x at y = i hits node i.
    void addModel(const std::vector<std::string>& layers, const std::vector<FixtureNode>& nodes) {
        Loader::Scene3DN scene;
        scene.fps = 30.0f;
        scene.frames = 1.0f;
        scene.layerNames = layers;
        float y = 0.0f;
        // The height goes up by one per node whatever its layer, so a node's place in the list is
        // also the y to pass to hitAt.
        for (const FixtureNode& n : nodes) CombatTest::addBoxNode(scene, n.name, n.layer, {10.0f, y++, 0.0f}, 0.25f);
        models.push_back(std::make_unique<CombatTest::LoadedModel>(scene));
        level().map.models.push_back(&models.back()->object);
    }
    void init(const std::string& mask = "") { mechanic->initLayers({}, level().map, mask, level()); }
    // Keys come in spawn point order, so comparing the whole list also checks the order in which
    // the nodes were taken.
    std::vector<int32_t> stageKeys() {
        std::vector<int32_t> keys;
        for (const SpawnPoint& s : mechanic->spawnPoints) keys.push_back(s.stageKey);
        return keys;
    }
    // What a shot along +x at height y of the first map model hits.
    const CollisionZone* hitAt(float y) {
        RayResult result;
        collisionWorld().rayQuery({0.0f, y, 0.0f}, {1.0f, 0.0f, 0.0f}, result);
        // A negative distance counts as a miss and becomes null. Otherwise the zone's own address
        // is returned, which lets a test tell whether two hits share one zone.
        return result.distance < 0.0f ? nullptr : result.owner.zone;
    }
    // Owns the models the map points to. Holding them by unique_ptr keeps those addresses valid
    // when the vector grows.
    std::vector<std::unique_ptr<CombatTest::LoadedModel>> models;
};

TEST_F(LayerInitTest, FlagsFormOnTheSecondStageNumber) {
    // The stage key is a place among the sorted numbers, not the number itself or the layer index:
    // 10 takes place 0 and 20 takes place 1, so this node on layer 0 gets key 1.
    addModel({"STAGE(20)", "STAGE(10)"}, {{"ENEMY(grunt,elite)_AI(idle)_FLAGS(L,C)_NAME_first", 0}});
    init();
    ASSERT_EQ(mechanic->spawnPoints.size(), 1u);
    const SpawnPoint& s = spawn(0);
    EXPECT_EQ(s.stageKey, 1);
    EXPECT_EQ(s.typeNames, (std::vector<std::string>{"grunt", "elite"}));
    EXPECT_EQ(s.aiScriptName, "idle");
    EXPECT_EQ(s.spawnName, "first");
    EXPECT_EQ(s.seesLeft, 1);
    EXPECT_EQ(s.seesCentre, 1);
    EXPECT_EQ(s.seesRight, 0);
    EXPECT_FALSE(s.live());
}

TEST_F(LayerInitTest, RepeatedStageNumbersTakeTheirLastPlace) {
    addModel({"STAGE(10)", "STAGE(20)", "STAGE(20)", "STAGE(30)"},
             {{"ENEMY(grunt)_AI(a)_NAME_a", 0},
              {"ENEMY(grunt)_AI(a)_NAME_b", 1},
              {"ENEMY(grunt)_AI(a)_NAME_c", 2},
              {"ENEMY(grunt)_AI(a)_NAME_d", 3}});
    // Places are counted in the first model only. Its sorted numbers are 10, 20, 20, 30, so 20
    // gives 2 and 30 gives 3. Here 99 is not among them and falls back to 0, while 30 still gives
    // 3.
    addModel({"STAGE(99)", "STAGE(30)"}, {{"ENEMY(grunt)_AI(a)_NAME_e", 0}, {"ENEMY(grunt)_AI(a)_NAME_f", 1}});
    init();
    EXPECT_EQ(stageKeys(), (std::vector<int32_t>{0, 2, 2, 3, 0, 3}));
}

TEST_F(LayerInitTest, AllStartsAtOnceNullOnlyByName) {
    addModel({"STAGE(ALL)", "STAGE(NULL)", "STAGE(1)"},
             {{"ENEMY(grunt)_AI(a)_NAME_always", 0},
              {"ENEMY(grunt)_AI(a)_NAME_later", 1},
              {"ENEMY( grunt )_AI(a) _NAME_ spaced", 2},
              {"NOTANENEMY", 2}});
    init();
    ASSERT_EQ(mechanic->spawnPoints.size(), 3u);
    // The words ALL and NULL take no place among the numbers, so STAGE(1) still gets key 0. The
    // node without the ENEMY form adds no spawn point.
    EXPECT_EQ(stageKeys(), (std::vector<int32_t>{kStageAll, kStageNever, 0}));
    EXPECT_TRUE(spawn(0).live());
    EXPECT_FALSE(spawn(1).live());
    EXPECT_EQ(spawn(2).spawnName, "spaced");
    EXPECT_EQ(spawn(2).typeNames, std::vector<std::string>{"grunt"});
    // Key 0 belongs to the "spaced" spawn point. Starting that stage must leave the NULL one
    // asleep until it is activated by name.
    mechanic->startStage(0, 1.0f);
    tick(2);
    EXPECT_FALSE(spawn(1).live());
    mechanic->activateByName("later", level(), -1, -1, 1.0f);
    EXPECT_TRUE(spawn(1).live());
}

// The extra model: a named enemy node (on its "STAGE(ALL)" layer) and two LOD objects of one
// asset whose model has a collider node.
TEST_F(LayerInitTest, NamedNodesStartAtOnceAndLodObjectsShareOneCollider) {
    addModel({"walls"}, {{"plain", 0}});
    Loader::Scene3DN crate;
    crate.fps = 30.0f;
    crate.frames = 1.0f;
    crate.layerNames = {"crate"};
    CombatTest::addBoxNode(crate, "mesh", 0, {0, 0, 0}, 0.25f);
    CombatTest::addBoxNode(crate, "crate_Colid(metal)", 0, {0, 0, 0}, 0.5f);
    models.push_back(std::make_unique<CombatTest::LoadedModel>(crate));
    Level::ZqMap& map = level().map;
    Level::LodAsset asset;
    asset.name = "crate";
    asset.model = &models.back()->object;
    map.lodAssets = {asset};

    auto named = std::make_unique<Level::LodObjectInstance>();
    named->matrix.setTranslation({10, 0, 0});
    // The raw pointer is taken before the move below, which leaves named empty. Everything after
    // _NAME_ is the spawn name, further underscores included.
    map.namedNodes.push_back({"ENEMY(grunt)_AI(a)_NAME_Fake3dnNode__1", named.get()});
    map.nodes.push_back(std::move(named));
    for (int k = 0; k < 2; ++k) {
        auto lod = std::make_unique<Level::LodObjectInstance>();
        lod->lodAsset = 0;
        lod->matrix.setTranslation({10, 5.0f + 5.0f * static_cast<float>(k), 0});
        map.lodRefs.push_back({"LodFakeNode" + std::to_string(k) + "__", lod.get(), 2 * k});
        map.nodes.push_back(std::move(lod));
    }
    init();

    ASSERT_EQ(mechanic->spawnPoints.size(), 1u);
    EXPECT_EQ(spawn(0).stageKey, kStageAll);
    EXPECT_TRUE(spawn(0).live());
    EXPECT_EQ(spawn(0).spawnName, "Fake3dnNode__1");
    EXPECT_EQ(spawn(0).worldMatrix(map).translation(), (Tolm::Vec3{10, 0, 0}));

    // The layer of LOD nodes is the extra model's second, "0".
    EXPECT_EQ(mechanic->colliderNames, std::vector<std::string>{"0"});
    const CollisionZone* first = hitAt(5.0f);
    // The placements stand at y 5 and 10, so equal zone pointers show that both reach the same
    // collider data. The ray at 7.5 passes between them.
    const CollisionZone* second = hitAt(10.0f);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "one group for the two placements";
    EXPECT_EQ(first->hitKind, kHitStatic);
    EXPECT_EQ(first->material, 0) << "metal";
    EXPECT_EQ(first->node, asset.model->findNode("crate_Colid(metal)"));
    EXPECT_EQ(hitAt(7.5f), nullptr);

    // The names and references hold raw pointers to objects owned by map.nodes, and the asset
    // points to a model of this fixture, so all are emptied here, with the owning list last.
    map.namedNodes.clear();
    map.lodRefs.clear();
    map.lodAssets.clear();
    map.nodes.clear();
}

TEST_F(LayerInitTest, LayerMaskLeavesLayersOut) {
    addModel({"STAGE(1)", "STAGE(2)", "walls"},
             {{"ENEMY(grunt)_AI(a)_NAME_a", 0}, {"ENEMY(grunt)_AI(a)_NAME_b", 1}, {"box_Colid(metal)", 2}});
    // Mask characters go by layer index: '1' keeps layer 0, '0' drops layer 1, and layer 2 has no
    // character. The collider is the third node, hence the ray at y 2.
    init("10");
    ASSERT_EQ(mechanic->spawnPoints.size(), 1u);
    EXPECT_EQ(spawn(0).spawnName, "a");
    EXPECT_NE(hitAt(2.0f), nullptr) << "a layer beyond the mask is used";
}

TEST_F(LayerInitTest, TheLayerMaskIsNamedOnTheDebugConsoleOnly) {
    addModel({"world"}, {});
    // The console flag is global, so its value is put back after the loop for the tests that
    // follow.
    const bool wasOpen = Tolm::debugConsole.open;
    for (const bool open : {false, true}) {
        Tolm::debugConsole.open = open;
        testing::internal::CaptureStdout();
        init("0101");
        const std::string out = testing::internal::GetCapturedStdout();
        // Both sides are booleans: the line must be present when the console is open and absent
        // when it is closed.
        EXPECT_EQ(out.find("INIT LOAYESR: 0101\n\r") != std::string::npos, open) << out;
    }
    Tolm::debugConsole.open = wasOpen;
}

TEST_F(LayerInitTest, CollidersTakeTheirLayerNameMaterialAndMotion) {
    addModel({"walls", "STAGE(1)", "doors"}, {{"door_mColid(metal)", 2},
                                              {"wall Colid(concrete)", 0},
                                              {"crate_Colid(wood)", 0},
                                              {"frame_Colid(metal)", 2},
                                              {"plain", 0}});
    init();
    // Two colliders on one layer share a single name entry, and STAGE(1), which has no collider,
    // gets none.
    EXPECT_EQ(mechanic->colliderNames, (std::vector<std::string>{"doors", "walls"}));
    struct Expected {
        uint16_t nameId;
        uint8_t material;
        uint8_t kind;
    };
    // Rows follow the nodes by height. The crate's "wood" is not in the material list, so it gets
    // 255, and only the _mColid form makes a moving collider.
    const Expected expected[] = {{0, 0, kHitMoving}, {1, 1, kHitStatic}, {1, 255, kHitStatic}, {0, 0, kHitStatic}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CollisionZone* zone = hitAt(static_cast<float>(i));
        ASSERT_NE(zone, nullptr);
        EXPECT_EQ(zone->colliderNameId, expected[i].nameId);
        EXPECT_EQ(zone->material, expected[i].material);
        EXPECT_EQ(zone->hitKind, expected[i].kind);
    }
    EXPECT_EQ(hitAt(4.0f), nullptr);
}

TEST_F(LayerInitTest, ConstructPartsShareTheNodeInOrder) {
    ConstructDef construct;
    construct.name = "tower";
    construct.parts = {"base", "gun", "flag"};
    // Scripts pair with parts by position: under "hard" the gun gets "shoot". The "easy" list is
    // shorter, so its gun and flag end up with an empty script name.
    construct.aiLists = {{"hard", {"stand", "shoot", "wave"}}, {"easy", {"stand"}}};
    combatLists().constructs.push_back(construct);
    addModel({"STAGE(1)"}, {{"CONSTRUCT(tower)_AI(hard)_NAME_t1", 0},
                            {"CONSTRUCT(tower)_AI(easy)_FLAGS(R)_NAME_t2", 0},
                            {"CONSTRUCT(nothing)_AI(hard)_NAME_t3", 0}});
    init();
    // Two known constructs of three parts give 3 + 3 = 6 spawn points, and the unknown name
    // "nothing" adds none. Points 0 to 2 are t1 and 3 to 5 are t2, hence the i + 3 below.
    ASSERT_EQ(mechanic->spawnPoints.size(), 6u);
    const char* types[] = {"base", "gun", "flag"};
    const char* hard[] = {"stand", "shoot", "wave"};
    const char* easy[] = {"stand", "", ""};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spawn(static_cast<int>(i)).typeNames, std::vector<std::string>{types[i]});
        EXPECT_EQ(spawn(static_cast<int>(i)).aiScriptName, hard[i]);
        EXPECT_EQ(spawn(static_cast<int>(i)).spawnName, "t1");
        EXPECT_EQ(spawn(static_cast<int>(i + 3)).aiScriptName, easy[i]);
        EXPECT_EQ(spawn(static_cast<int>(i + 3)).seesRight, 1);
        EXPECT_EQ(spawn(static_cast<int>(i)).node.node, spawn(0).node.node);
    }
}

}  // namespace
}  // namespace SpawnTest
