/*
 * Checks how a map is loaded from its lines and how its nodes are then found, counted, placed and
 * drawn. The fixture writes node records to text, and loadMapLines reads them back with a small
 * in-memory archive of LOD files and two map models. Nodes with names and the nodes of LOD models
 * have no map model of their own, so the map presents them as one extra model after the real ones,
 * named nodes first. Tests that use LOD models call assignLodAssets after the load, since node
 * counts and offsets depend on it. The last test covers only the choice of the map file's path.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MapFixtures.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/map/MapFile.h"
#include "game/level/map/ZqMap.h"

namespace {

using Level::ZqMap;
using Level::ZqMapNodeRef;
using MapTest::at;
using MapTest::ModelRecipe;
using MapTest::TestModel;

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Builds the archive in memory, so the LOD files need no disk. A failed add is reported, but the
// archive is still built from the rest.
std::vector<std::uint8_t> archiveBytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    BlobWriter writer;
    for (const auto& [name, text] : entries) EXPECT_TRUE(writer.add(name, bytes(text)));
    return writer.build();
}

// Node i is named prefix plus i, lies on layer i modulo the layer count and stands at (0, i + 5,
// 0); p4, for example, is on layer 1 at height 9. Only node 1 has a mesh. The layer list must not
// be empty, as the modulo would divide by zero.
ModelRecipe numberedModel(const char* prefix, int count, std::vector<std::string> layers = {"high", "medium", "low"}) {
    ModelRecipe recipe;
    recipe.layers = std::move(layers);
    for (int i = 0; i < count; ++i)
        recipe.nodes.push_back({prefix + std::to_string(i), i % static_cast<int>(recipe.layers.size()),
                              {0, static_cast<float>(i) + 5.0f, 0}, i == 1});
    return recipe;
}

// A map of lights, three named nodes and two LOD objects, over two map models.
class MapLoad : public ::testing::Test {
protected:
    MapLoad()
        : pine(numberedModel("p", 5)),
          rock(numberedModel("r", 4)),
          level0({{"world", "door"}, {{"door", 1, {1, 2, 3}}, {"floor", 0, {}, false}}}),
          level1({{"world"}, {{"door", 0, {9, 9, 9}}, {"bare", 0, {}, false}}}),
          archive("ai.zip",
                  archiveBytes({{"assets/lod/pine.lod", "trees/pine.3DN\n50 high\n200 medium\n"},
                                {"assets/lod/rock.lod", " rocks/rock .3DN \n100 high,low\n"}}),
                  nullptr) {
        // The node types must exist and be initialised before a load, which is handed the whole
        // list.
        types = Level::makeEditorNodeTypes();
        for (auto& type : types) type->init(screen, false);
        // A LOD file names its model as "trees/pine.3DN" and the loader asks for it below
        // "data/assets/", so the models are provided under the full path, without the stray spaces
        // of rock.lod.
        screen.provide("data/assets/trees/pine.3DN", &pine.object);
        screen.provide("data/assets/rocks/rock.3DN", &rock.object);
        // With two map models at 0 and 1, the extra model has index 2 in the tests below.
        map.models = {&level0.object, &level1.object};
        map.setOutput(output);
    }

    // The records pass through the writer, so each load also checks that written lines can be read
    // back.
    bool load(const std::vector<Level::MapNodeRecord>& records) {
        Level::MapFileWriter writer;
        for (const auto& r : records) writer.add(r);
        return map.loadMapLines(archive, screen, writer.lines(), "test.zq3map", constructs, types, enemies);
    }

    // The order is part of the tests: positions 1, 3 and 7 appear in the generated names, and the
    // LOD objects at 2 and 4 become references 0 and 1.
    std::vector<Level::MapNodeRecord> sampleNodes() const {
        using namespace Level;
        return {MapTest::lightRecord(kOmniLightType, "o1", at(0, 0, 0), false),
                MapTest::namedRecord(kDestructibleType, "b1", "barrel_exp"),
                MapTest::namedRecord(kLodObjectType, "tree", "pine", at(50, 0, 0)),
                MapTest::namedRecord(kDestructibleType, "b2", "barrel_exp"),
                MapTest::namedRecord(kLodObjectType, "stone", "rock", at(100, 0, 0)),
                MapTest::lightRecord(kOmniLightType, "o2", at(0, 0, 0), false),
                MapTest::lightRecord(kSpotLightType, "s1", at(0, 0, 0), false),
                MapTest::namedRecord(kConstructType, "c", "tank", at(10, 0, 0))};
    }

    Tolm_render::NullRender render;
    // The map keeps plain pointers to these models. It is declared last and so destroyed first,
    // before anything it points to.
    TestModel pine, rock, level0, level1;
    Blob archive;
    MapTest::TestLevel screen;
    MapTest::RecordingOutput output;
    std::vector<std::unique_ptr<Level::EditorNodeType>> types;
    std::vector<Tolm::WString> enemies;
    // Only "tank" brings enemies, and one of them is also the name of a destructible, so the
    // merging of duplicates is exercised.
    Level::ConstructEnemyTypes constructs = [](const std::string& name) {
        return name == "tank" ? std::vector<std::string>{"tank_gunner", "barrel_exp"} : std::vector<std::string>{};
    };
    ZqMap map;
};

TEST_F(MapLoad, NamedNodesEnemyNamesAndBarrels) {
    enemies = {Tolm::widen("barrel_exp")};
    ASSERT_TRUE(load(sampleNodes()));
    ASSERT_EQ(map.nodes.size(), 8u);
    ASSERT_EQ(map.namedNodes.size(), 3u);
    // The number at the end is the position among all nodes of the map, not among the named ones:
    // 1, 3 and 7 instead of 0, 1 and 2.
    EXPECT_EQ(map.namedNodes[0].name, "ENEMY(barrel_exp)_AI(std)_NAME_Fake3dnNode__1");
    EXPECT_EQ(map.namedNodes[1].name, "ENEMY(barrel_exp)_AI(std)_NAME_Fake3dnNode__3");
    EXPECT_EQ(map.namedNodes[2].name, "CONSTRUCT(tank)_AI(std)_NAME_Fake3dnNode__7");
    // Counts the two destructibles; the barrel_exp that the tank brings along is not added.
    EXPECT_EQ(map.barrelCount, 2);
    // Named once each: the one already listed, then the construct's other enemy.
    EXPECT_EQ(enemies, (std::vector<Tolm::WString>{Tolm::widen("barrel_exp"), Tolm::widen("tank_gunner")}));
    ASSERT_EQ(map.lodRefs.size(), 2u);
    // Here the number is the position among the LOD objects, and the name of a model node follows
    // the two underscores.
    EXPECT_EQ(map.lodRefs[1].name, "LodFakeNode1__");
    ASSERT_EQ(map.lodAssets.size(), 2u);
    EXPECT_EQ(map.lodAssets[0].name, "pine");
    EXPECT_EQ(map.lodAssets[1].model, &rock.object);  // the model line loses its spaces

    // The construct is turned -90 degrees about its own Z before anyone reads it.
    const Tolm::Matrix34& turned = map.nodes[7]->matrix;
    // The turn takes the X axis (1, 0, 0) to (0, -1, 0) and the Y axis (0, 1, 0) to (1, 0, 0). The
    // position stays as it was, because the turn is about the node's own origin.
    EXPECT_NEAR(turned.column(0).x, 0.0f, 1e-6f);
    EXPECT_EQ(turned.column(0).y, -1.0f);
    EXPECT_EQ(turned.column(1).x, 1.0f);
    EXPECT_EQ(turned.translation().x, 10.0f);
    Tolm::Matrix34 out;
    EXPECT_EQ(map.nodeMatrix(out, map.findNode("CONSTRUCT(tank)_AI(std)_NAME_Fake3dnNode__7"), 0), turned);

    // A second load replaces nodes, named nodes, LOD objects and the barrels.
    ASSERT_TRUE(load({sampleNodes()[0]}));
    EXPECT_EQ(map.nodes.size(), 1u);
    EXPECT_TRUE(map.namedNodes.empty());
    EXPECT_TRUE(map.lodRefs.empty());
    EXPECT_EQ(map.barrelCount, 0);
}

TEST_F(MapLoad, NodeIndexSpaceCoversMapModelsNamedNodesAndLodModels) {
    ASSERT_EQ(pine.object.nodeCount(), 5);
    ASSERT_EQ(rock.object.nodeCount(), 4);
    ASSERT_TRUE(load(sampleNodes()));
    // Needed before any count below: it ties the LOD objects to their models, whose node numbers
    // fill the second part of the extra model.
    map.assignLodAssets();
    const int m = 2;
    EXPECT_EQ(map.modelCount(), 3);
    EXPECT_EQ(map.nodeCount(m), 3 + 5 + 4);
    // The offset counts LOD nodes only, so the 3 named nodes have to be added to get an index in
    // the extra model.
    EXPECT_EQ(map.lodRefs[1].nodeOffset, 5);

    // A name in two map models is the first model's.
    EXPECT_EQ(map.findNode("door"), (ZqMapNodeRef{0, level0.object.findNode("door")}));
    EXPECT_EQ(map.findNode("bare"), (ZqMapNodeRef{1, level1.object.findNode("bare")}));
    EXPECT_EQ(map.findNode(""), ZqMapNodeRef{});
    EXPECT_EQ(map.findNode("ENEMY(barrel_exp)_AI(std)_NAME_Fake3dnNode__3"), (ZqMapNodeRef{m, 1}));
    // Node 2 of the second LOD model: 3 named + 5 of the first + 2.
    const ZqMapNodeRef r2{m, 10};
    EXPECT_EQ(map.findNode("LodFakeNode1__r2"), r2);
    // The number in the name selects one LOD object and only its model is searched: p2 exists in
    // the pine but not in the rock. Number 7 is past the last object and also finds nothing.
    EXPECT_EQ(map.findNode("LodFakeNode1__p2"), ZqMapNodeRef{});
    EXPECT_EQ(map.findNode("LodFakeNode7__r2"), ZqMapNodeRef{});

    Tolm::Matrix34 matrix;
    // The height is 2 + 5 = 7 from the recipe. nodeMatrix gives the place within the model and
    // lodNodeMatrix the place of the object, so a caller needs both for a final position.
    EXPECT_EQ(map.nodeMatrix(matrix, r2, 0).translation(), (Tolm::Vec3{0, 7, 0}));  // without the placement
    ASSERT_TRUE(map.lodNodeMatrix(r2, matrix));
    EXPECT_EQ(matrix.translation(), (Tolm::Vec3{100, 0, 0}));
    // Refused are a named node (1), the index just past the last node (valid ones end at 11) and a
    // node of a real map model.
    EXPECT_FALSE(map.lodNodeMatrix({m, 1}, matrix));
    EXPECT_FALSE(map.lodNodeMatrix({m, 12}, matrix));
    EXPECT_FALSE(map.lodNodeMatrix({0, 0}, matrix));

    Level::ZqMapNodeInfo info;
    int local = -1;
    // A named node has no model behind it, so the result is null although the info is filled in.
    EXPECT_EQ(map.nodeInfo(m, 1, info, local), nullptr);
    EXPECT_EQ(info.name, map.namedNodes[1].name);
    EXPECT_EQ(info.layer, 0);
    // Index 4 less the 3 named nodes gives node 1 of the pine, which lies on layer 1 modulo 3 = 1.
    EXPECT_EQ(map.nodeInfo(m, 4, info, local), &pine.object);
    EXPECT_EQ(info.name, "LodFakeNode0__p1");
    EXPECT_EQ(info.layer, 1);
    EXPECT_EQ(local, 1);
    EXPECT_EQ(map.nodeInfo(0, level0.object.findNode("door"), info, local), &level0.object);
    EXPECT_EQ(info.name, "door");

    EXPECT_EQ(map.layerCount(m), 2);
    // A model index past the extra model gives 0 layers.
    EXPECT_EQ(map.layerCount(m + 1), 0);
    EXPECT_EQ(map.layerName(m, 0), "STAGE(ALL)");
    EXPECT_EQ(map.layerName(m, 1), "0");
    EXPECT_EQ(map.layerName(0, 1), "door");
}

TEST_F(MapLoad, LodObjectSearchIsBoundedAndWalksWithAHint) {
    ASSERT_TRUE(load(sampleNodes()));
    map.assignLodAssets();
    int hint = -1;
    // The index here starts at the first LOD node, without the named ones. The valid range is 0 to
    // 8, so 9 is the first value past the end.
    for (int outside : {-1, 9, 12, 1000}) {
        hint = -1;
        EXPECT_EQ(map.findLodObject(outside, hint), -1) << outside;
    }
    std::vector<int> walked;
    // The hint carries the object found last into the next call. Indices 0 to 4 belong to the pine
    // and 5 to 8 to the rock.
    hint = 0;
    for (int lodIndex = 0; lodIndex < 9; ++lodIndex) walked.push_back(map.findLodObject(lodIndex, hint));
    EXPECT_EQ(walked, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1}));
    // A hint of -1 means nothing is known yet; the search still finds object 1 and writes it back
    // as the next hint.
    hint = -1;
    EXPECT_EQ(map.findLodObject(6, hint), 1);
    EXPECT_EQ(hint, 1);
}

TEST_F(MapLoad, WithoutNamedOrLodNodesThereIsNoExtraModel) {
    // Both records are lights, which have no name to look up and no LOD model.
    ASSERT_TRUE(load({sampleNodes()[0], sampleNodes()[6]}));
    EXPECT_EQ(map.modelCount(), 2);
    EXPECT_EQ(map.findNode("ENEMY(barrel_exp)_AI(std)_NAME_Fake3dnNode__0"), ZqMapNodeRef{});
    EXPECT_EQ(map.findNode("LodFakeNode0__p1"), ZqMapNodeRef{});
}

TEST_F(MapLoad, MissingLodFileDrawsNothingAndCountsNoNodes) {
    auto nodes = sampleNodes();
    // No LOD file in the archive has this name. The object keeps its place as reference 0 but adds
    // no nodes, so the rock starts at offset 0 and its node 2 has index 3 + 2 = 5.
    nodes[2] = MapTest::namedRecord(Level::kLodObjectType, "ghost", "ghost", at(50, 0, 0));
    ASSERT_TRUE(load(nodes));
    map.assignLodAssets();
    EXPECT_EQ(map.lodRefs[1].nodeOffset, 0);
    EXPECT_EQ(map.findNode("LodFakeNode1__r2"), (ZqMapNodeRef{2, 3 + 2}));
    map.render(Tolm::Matrix44(), 0.0f, {});
    // The missing object stood at x = 50, so no draw may have that position.
    for (const auto& draw : output.draws) EXPECT_NE(draw.world.translation().x, 50.0f);
}

// The distinct enemy types, constructs and LOD assets of a map are found in time in proportion
// to the nodes: a map of many distinct names loads and starts not much slower than one of as
// many nodes that all name the same things. A search of every list for each node made a
// hostile map of a few megabytes hold the load for minutes.
TEST_F(MapLoad, ManyDistinctNamesLoadAboutAsFastAsOneNameRepeated) {
    constexpr int kNodes = 16000;
    std::vector<std::pair<std::string, std::string>> entries;
    // Every LOD file names the same model, so the two cases differ in the number of distinct names
    // and not in the models they use.
    for (int i = 0; i < kNodes; ++i)
        entries.push_back({"assets/lod/l" + std::to_string(i) + ".lod", "trees/pine.3DN\n50 high\n"});
    const Blob lods("lods.zip", archiveBytes(entries), nullptr);
    // Writes 48,000 nodes, three for each i, and times the load together with assignLodAssets. The
    // constructs bring no enemies here, so the enemy list holds the destructible names alone.
    const auto fastest = [&](bool distinct) {
        Level::MapFileWriter writer;
        for (int i = 0; i < kNodes; ++i) {
            const std::string n = distinct ? std::to_string(i) : "0";
            writer.add(MapTest::namedRecord(Level::kDestructibleType, "d", "e" + n));
            writer.add(MapTest::namedRecord(Level::kConstructType, "c", "c" + n));
            writer.add(MapTest::namedRecord(Level::kLodObjectType, "l", "l" + n));
        }
        const std::vector<std::string> lines = writer.lines();
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            // A load adds to the list it is given, so a list kept from the last run would already
            // hold names and spoil both the time and the count.
            enemies.clear();
            const auto start = std::chrono::steady_clock::now();
            EXPECT_TRUE(map.loadMapLines(lods, screen, lines, "many.zq3map", constructs, types, enemies));
            map.assignLodAssets();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            const std::size_t names = distinct ? kNodes : 1;
            EXPECT_EQ(enemies.size(), names);
            EXPECT_EQ(map.lodAssets.size(), names);
            // Assets are numbered in the order they are first met, so the last object points to
            // the last asset: 15999 with distinct names, 0 with one name.
            EXPECT_EQ(static_cast<Level::LodObjectInstance&>(*map.lodRefs.back().node).lodAsset,
                      static_cast<int>(names) - 1);
        }
        return best;
    };
    testing::internal::CaptureStdout();
    const double repeated = fastest(false);
    const double distinct = fastest(true);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(distinct, 8 * repeated) << "one name " << repeated << " s, distinct names " << distinct << " s";
}

TEST_F(MapLoad, MalformedMapFailsTheLoadAndKeepsNoNodes) {
    // A good load comes first, so the empty lists at the end show that a failed load also removes
    // what was there before.
    ASSERT_TRUE(load(sampleNodes()));
    Level::MapFileWriter writer;
    for (const auto& r : sampleNodes()) writer.add(r);
    std::vector<std::string> lines = writer.lines();
    // Index 1 is the second line of the file, which is why the message says ":2:", and it holds
    // the type of the first node.
    lines[1] = "7";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(map.loadMapLines(archive, screen, lines, "bad.zq3map", constructs, types, enemies));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("bad.zq3map:2: node type 7"), std::string::npos) << printed;
    EXPECT_TRUE(map.nodes.empty());
    EXPECT_TRUE(map.namedNodes.empty());
}

TEST_F(MapLoad, NodeGeometry) {
    ASSERT_TRUE(load(sampleNodes()));
    map.assignLodAssets();
    std::vector<Tolm::Vec3> vertices;
    std::vector<std::array<std::int32_t, 3>> triangles;
    testing::internal::CaptureStdout();
    // The floor node has no mesh: the call prints a message and adds nothing, and does not fail.
    map.appendNodeGeometry(0, level0.object.findNode("floor"), vertices, triangles, true);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("chyba jakis obiekt nie ma mesha"), std::string::npos);
    EXPECT_TRUE(vertices.empty());
    EXPECT_TRUE(triangles.empty());

    map.appendNodeGeometry(2, 0, vertices, triangles, true);  // a named node
    EXPECT_TRUE(vertices.empty());
    // Node 1 of the rock carries the quad at (0, 6, 0); placed, the object adds (100, 0, 0).
    map.appendNodeGeometry(2, 3 + 5 + 1, vertices, triangles, false);
    // The last argument chooses whether the placement of the object is applied, so the same node
    // is added once without and once with it.
    map.appendNodeGeometry(2, 3 + 5 + 1, vertices, triangles, true);
    // The calls append and do not replace: 4 + 4 vertices and 2 + 2 triangles, with the placed
    // quad starting at vertex 4.
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_EQ(vertices[0], (Tolm::Vec3{0, 6, 0}));
    EXPECT_EQ(vertices[4], (Tolm::Vec3{100, 6, 0}));
    EXPECT_EQ(triangles.size(), 4u);
}

TEST(MapFilePath, LevelOfDetailPicksTheFile) {
    // Level 0 has no suffix of its own; 1 and 2 add "_medium" and "_low" before the extension.
    EXPECT_EQ(Level::mapFilePath("data/levels/l/l", 0), "data/levels/l/l_map.zq3map");
    EXPECT_EQ(Level::mapFilePath("data/levels/l/l", 1), "data/levels/l/l_map_medium.zq3map");
    EXPECT_EQ(Level::mapFilePath("data/levels/l/l", 2), "data/levels/l/l_map_low.zq3map");
}

}  // namespace
