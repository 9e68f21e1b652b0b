/*
 * Checks how an enemy type is built from its .enm text and from its model. The text goes through
 * an in-memory archive into EnemyType::load or loadEnemyTypes; these fill the type and the
 * CombatLists, which types refer to by index so that two types on one model share events and AI
 * scripts. FixtureAssets records the objects and sounds asked for, so a test can tell a shared
 * read from a repeated one. The hit zone tests skip the text, set the model and clips by hand and
 * call setupHitZones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "CombatFixtures.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/CombatLoad.h"
#include "game/combat/ai/AnimController.h"

namespace {

using CombatTest::FixtureAssets;
using CombatTest::makeArchive;

struct Loaded {
    EnemyType type;
    std::optional<DataError> error;
};

// The archive holds nothing but the .enm, so a Model line finds no event script, frame file or AI
// folder. The caller owns lists and assets because tests read them afterwards.
Loaded loadType(const std::string& text, CombatLists& lists, FixtureAssets& assets) {
    auto archive = makeArchive({{"assets/enemies/grunt.enm", text}});
    Loaded loaded;
    // Keeps the log out of the test output. googletest allows one open stdout capture at a time,
    // so it is closed before returning.
    testing::internal::CaptureStdout();
    loaded.error = loaded.type.load(*archive, "data/assets/enemies/grunt.enm", assets, false, lists);
    testing::internal::GetCapturedStdout();
    return loaded;
}

TEST(EnemyType, KeysAreTakenInTheirOrder) {
    CombatLists lists;
    FixtureAssets assets;
    const Loaded loaded = loadType(
        "Warstwy: body , gun,\n"
        "Points: 100\n"
        "Points Node: pts node\n"
        "StageStoper\n"
        "Bonus: HEAD SHOT\n"
        "Ignor Body Count\n"
        "HP: 10.5\n"
        "Accuracy: 2\n"
        "Accuracy Random Threshold: 0.25\n"
        "Bar Node: bar\n"
        "Life Bar\n"
        "Hit Node: gun\n"
        "Move FPM: -50\n"
        "Bar Scale: 1.5\n"
        "HARM BEG: 4\n"
        "HARM NUM: 6\n"
        "Position Node: hips\n"
        "DROP AMMO\n"
        "Death Modes:\n"
        "front: DEATH_A, DEATH_B DEATH_C\n"
        "HP: 99\n",
        lists, assets);
    ASSERT_FALSE(loaded.error);
    const EnemyType& t = loaded.type;
    EXPECT_EQ(t.name, "grunt");
    EXPECT_EQ(t.layers, (std::vector<std::string>{"body", "gun"}));
    EXPECT_EQ(t.points, 100);
    // "Points Node:" does not contain "Points:".
    EXPECT_EQ(t.pointsNodeName, "ptsnode");
    EXPECT_EQ(t.stageStopper, 1);
    // Blanks inside the value are dropped: HEAD SHOT becomes HEADSHOT.
    EXPECT_EQ(t.bonus, "HEADSHOT");
    EXPECT_EQ(t.countsBody, 0);
    EXPECT_EQ(t.hitPoints, 10.5f);
    EXPECT_EQ(t.accuracy, 2.0f);
    // Unset when the file has no line for it.
    EXPECT_EQ(t.accuracyLostPerMetre, 0.0f);
    EXPECT_EQ(t.accuracyRandomThreshold, 0.25f);
    EXPECT_EQ(t.barNodeName, "bar");
    EXPECT_EQ(t.lifeBar, 1);
    EXPECT_EQ(t.hitNodeName, "gun");
    EXPECT_EQ(t.moveFpm, -50.0f);
    EXPECT_EQ(t.barScale, 1.5f);
    EXPECT_EQ(t.harmBeg, 4);
    EXPECT_EQ(t.harmNum, 6);
    EXPECT_EQ(t.positionNodeName, "hips");
    EXPECT_EQ(t.dropAmmo, 1);
    // The lines after Death Modes: are read as modes, so HP: 99 becomes a mode named HP and
    // hitPoints stays 10.5. Clip names are split at commas and at blanks, hence three for front.
    EXPECT_EQ(t.deathModes.size(), 2u);
    EXPECT_EQ(t.deathModes.at("front"), (std::vector<std::string>{"DEATH_A", "DEATH_B", "DEATH_C"}));
    EXPECT_EQ(t.deathModes.at("HP"), (std::vector<std::string>{"99"}));
    EXPECT_EQ(t.pointsNode, -2);
    EXPECT_EQ(t.hitNode, -2);
}

TEST(EnemyType, KeyTraps) {
    struct Case {
        const char* line;
        float hitPoints, accuracy, lost;
        const char* warningNode;
    };
    // A number that cannot be read counts as 0 and does not leave the default: "Accuracy: x" gives
    // 0, not 1000000. "Per M Accuracy Lost:" sets its own field and leaves accuracy alone.
    const Case cases[] = {
        // "HP" is searched before "Warning Node:".
        {"Warning Node: HPbar", 0.0f, 1000000.0f, 0.0f, ""},
        {"Warning Node: warn", 0.0f, 1000000.0f, 0.0f, "warn"},
        {"Per M Accuracy Lost: 0.5", 0.0f, 1000000.0f, 0.5f, ""},
        {"Accuracy: x", 0.0f, 0.0f, 0.0f, ""},
        {"HP: lots", 0.0f, 1000000.0f, 0.0f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CombatLists lists;
        FixtureAssets assets;
        const Loaded loaded = loadType(std::string(c.line) + "\n", lists, assets);
        ASSERT_FALSE(loaded.error);
        EXPECT_EQ(loaded.type.hitPoints, c.hitPoints);
        EXPECT_EQ(loaded.type.accuracy, c.accuracy);
        EXPECT_EQ(loaded.type.accuracyLostPerMetre, c.lost);
        EXPECT_EQ(loaded.type.warningNodeName, c.warningNode);
    }
}

// load hands the error back instead of ending the program. A value of blanks counts as empty, and
// the place is the archive path plus the line counted from 1.
TEST(EnemyType, EmptyPositionNodeIsFatal) {
    CombatLists lists;
    FixtureAssets assets;
    const Loaded loaded = loadType("HP: 3\nPosition Node:   \n", lists, assets);
    ASSERT_TRUE(loaded.error);
    EXPECT_EQ(loaded.error->message, kMissingPositionNode);
    EXPECT_EQ(loaded.error->where, "assets/enemies/grunt.enm:2");
}

// Two types on one model: its folder, frame file and event script are read once.
TEST(EnemyType, TypesOnOneModelShareItsData) {
    // The model name leads to the rest: grunt.3DN gives assets/grunt.ss and the folder
    // assets/ai/grunt/. Readme.txt lies there to show that it does not become a script.
    auto archive = makeArchive({
        {"assets/enemies/grunt.enm", "Model: grunt.3DN\nHP: 10\n"},
        {"assets/enemies/grunt2.enm", "Model: grunt.3DN\nHP: 20\n"},
        {"assets/grunt.ss", "0.00.50[shot.wav,1]\n"},
        {"assets/ai/grunt/frames.txt", "#\"IDLE\", 0.00.00, 0.01.00\n#\"SHOOT\", 0.01.00, 0.02.00\n"},
        {"assets/ai/grunt/std.ai", "START(STA)[]\n_START|1->IDLE|[1,1]|\n"},
        {"assets/ai/grunt/Readme.txt", "not a script"},
        {"assets/ai/grunt/second.ai", "A(STA)[]\nIDLE|1->SHOOT|[1,1]|ShootBeg:\n"},
    });
    CombatLists lists;
    FixtureAssets assets;
    testing::internal::CaptureStdout();
    loadEnemyTypes({"grunt", "MUTED grunt2"}, *archive, assets, lists);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(lists.enemyTypes.size(), 2u);
    // The model is still requested once per type; what is shared is the data kept in lists.
    EXPECT_EQ(assets.objectRequests, (std::vector<std::string>{"data/assets/grunt.3DN", "data/assets/grunt.3DN"}));
    EXPECT_EQ(assets.sounds, (std::vector<std::string>{"shot.wav"}));
    EXPECT_EQ(lists.modelEvents.size(), 1u);
    EXPECT_EQ(lists.aiGroups.size(), 1u);
    EXPECT_EQ(lists.aiFolders, (std::vector<std::string>{"assets/ai/grunt/"}));
    ASSERT_EQ(lists.aiGroups[0].size(), 2u);
    EXPECT_EQ(lists.aiGroups[0][0].name, "second");
    EXPECT_EQ(lists.aiGroups[0][1].name, "std");
    for (const EnemyType& type : lists.enemyTypes) {
        EXPECT_EQ(type.aiGroup, 0);
        EXPECT_EQ(type.modelEventIndex, 0);
    }
    EXPECT_EQ(lists.enemyTypes[1].name, "grunt2");
    // The four fixed clips take indices 0 to 3, so those of frames.txt start at 4: IDLE is 4 and
    // SHOOT 5. A transition holds the same index as its target.
    EXPECT_EQ(lists.enemyTypes[0].clipIndex.at("SHOOT"), 5);
    EXPECT_EQ(lists.aiGroups[0][0].transitions[0].targetClip, 5);
    // The event at 0.5 s is only in the list of IDLE (0 to 1 s).
    auto& perClip = lists.modelEvents.clipEvents(0);
    EXPECT_TRUE(perClip[0].empty());
    EXPECT_EQ(perClip[4].size(), 1u);
    EXPECT_EQ(findEnemyType(lists.enemyTypes, "GRUNT2"), 1);
    EXPECT_EQ(findEnemyType(lists.enemyTypes, "runner"), -1);
    EXPECT_EQ(findAiScript(lists.aiGroups[0], "STD"), 1);
}

// The model name ends at the first blank after it, so "extra" is dropped; the event path and AI
// folder are derived from the name without its extension.
TEST(EnemyType, LongModelNamesAreKeptWhole) {
    CombatLists lists;
    FixtureAssets assets;
    const Loaded loaded = loadType("Model:  soldier_with_a_rather_long_name_v2.3DN  extra\n", lists, assets);
    ASSERT_FALSE(loaded.error);
    EXPECT_EQ(assets.objectRequests, (std::vector<std::string>{"data/assets/soldier_with_a_rather_long_name_v2.3DN"}));
    EXPECT_EQ(lists.modelEvents.path(0), "data/assets/soldier_with_a_rather_long_name_v2.ss");
    EXPECT_EQ(lists.aiFolders, (std::vector<std::string>{"assets/ai/soldier_with_a_rather_long_name_v2/"}));
    // No frame file: the fixed clips only.
    EXPECT_EQ(loaded.type.clips.size(), 4u);
}

// loadEnemyTypes prints a data error and ends the process with code 1, so each case runs in a
// death test. The texts have to match exactly, closing newline included.
TEST(EnemyTypeDeathTest, FatalDataErrorsStopTheLoadWithTheirMessages) {
    struct Case {
        const char* enm;
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"Model: grunt.3DN\n", "_START|1->IDLE|[1,1]|GoTo: \"IDLE\"", "ASSERT: Nie rozpoznano polecenia : \"\n"},
        {"Model: grunt.3DN\n", "_START|1->IDLE|[1,1]|GoTo:\"IDLE",
         "ASSERT: Brakuje cudzyslowiu w skrypcie AI przy liscie polecen : GoTo:\"IDLE\n"},
        {"Model: grunt.3DN\n", "_START|1->IDLE|[1,1]|BONUS:\"\"", "ASSERT: Nie podano nazwy bonusu w skrypcie AI!\n"},
        {"HP: 3\nPosition Node:\n", "", "ASSERT: Nie podano nazwy positionNode'a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto archive = makeArchive({
            {"assets/enemies/grunt.enm", c.enm},
            {"assets/ai/grunt/std.ai", std::string("START(STA)[]\n") + c.script + "\n"},
        });
        // The assertion prints on standard output; the death test reads standard error.
        EXPECT_EXIT(
            {
                dup2(2, 1);
                CombatLists lists;
                FixtureAssets assets;
                loadEnemyTypes({"grunt"}, *archive, assets, lists);
            },
            testing::ExitedWithCode(1), testing::HasSubstr(c.message));
    }
}

TEST(EnemyType, LevelOfDetail) {
    EnemyType type;
    EXPECT_EQ(type.lodLevel(1e9f), 0);
    type.lodDistances = {10.0f};
    EXPECT_EQ(type.lodLevel(1e9f), 0);
    type.lodDistances = {10.0f, 20.0f};
    struct Case {
        float squared, multiplier;
        int level;
    };
    // Distances are passed squared. Level 1 starts at the second entry, 20 squared = 400, so 150
    // is still level 0. The multiplier scales that squared limit: with 2 it is 800, so 500 stays
    // at 0 and 900 gives 1; with 0.1 it is 40, so 150 already gives 1.
    const Case cases[] = {{50, 1, 0}, {150, 1, 0}, {500, 1, 1}, {500, 2, 0}, {900, 2, 1}, {150, 0.1f, 1}};
    for (const Case& c : cases) EXPECT_EQ(type.lodLevel(c.squared, c.multiplier), c.level) << c.squared << " x" << c.multiplier;
    type.lodDistances = {10.0f, 20.0f, 30.0f};
    EXPECT_EQ(type.lodLevel(300.0f), 0);
    EXPECT_EQ(type.lodLevel(500.0f), 1);
    EXPECT_EQ(type.lodLevel(1000.0f), 2);
}

TEST(EnemyType, ControllerMatrix) {
    EnemyType type;
    type.layers = {"body"};
    type.clips = {{}, {}, {}, {}, {1.0f, 2.0f}};
    AnimController controller;
    Tolm::Matrix34 matrix;
    type.makeController(controller, matrix);
    EXPECT_NEAR(matrix.m[0][1], -1.0f, 1e-6f);
    EXPECT_NEAR(matrix.m[1][0], 1.0f, 1e-6f);
    // Compared exactly: pi/2 rounded to float lies slightly above pi/2, so the cosine is about
    // -4.4e-8 and not 0. Another way of computing it could change the bits.
    EXPECT_EQ(matrix.m[0][0], static_cast<float>(std::cos(static_cast<double>(static_cast<float>(M_PI / 2)))));
    EXPECT_EQ(matrix.m[2][2], 1.0f);
    EXPECT_EQ(controller.layers(), type.layers);
    EXPECT_EQ(controller.clips(), type.clips);
    // An editor-supported type gets no quarter turn; the call has to overwrite the matrix left by
    // the first one.
    type.editorSupported = 1;
    type.makeController(controller, matrix);
    EXPECT_EQ(matrix, Tolm::Matrix34());
}

// Holds a type whose model is loaded but whose zones are not set up yet. Each test calls setUp
// with its own scene, then setupHitZones.
class HitZoneSetup : public ::testing::Test {
protected:
    void setUp(Loader::Scene3DN scene) {
        model = std::make_unique<CombatTest::LoadedModel>(scene);
        ASSERT_TRUE(model->object.isReady());
        // The type only points at the model; the fixture owns it and keeps it alive for the test.
        type.model = &model->object;
        type.clips = {{}, {}, {}, {}, {1.0f, 2.0f}};
        materials.resize(2);
        materials[0].name = "concrete";
        materials[1].name = "flesh";
    }

    Tolm_render::NullRender render;
    std::unique_ptr<CombatTest::LoadedModel> model;
    EnemyType type;
    std::vector<CollisionMaterial> materials;
    CollisionWorld world;
    ModelEventRegistry events;
};

// The second setup call must change nothing: scaling the clips again would give frames 900 to 1800
// instead of 30 to 60, and the world would hold the zones twice.
TEST_F(HitZoneSetup, ZonesPartsAndDistances) {
    setUp(CombatTest::enemyModel());
    type.setupHitZones(materials, 2, world, events);
    type.setupHitZones(materials, 2, world, events);
    // Clips went to frames once (30 fps).
    EXPECT_EQ(type.clips[4], (Clip{30.0f, 60.0f}));
    EXPECT_EQ(type.layerNames.size(), 3u);
    EXPECT_EQ(type.allNode, model->object.findNode("ALL"));
    EXPECT_NEAR(type.allRadius, std::sqrt(3.0f) * 1.5f, 1e-4f);
    EXPECT_EQ(type.lodDistances, (std::vector<float>{0.0f}));
    EXPECT_EQ(type.zoneDistances, (std::vector<float>{0.0f}));
    EXPECT_EQ(type.partNodes.at("body"), (std::vector<int32_t>{0}));
    ASSERT_EQ(type.hitZones.size(), 2u);
    const HitZone& head = type.hitZones.at("head").at(0);
    EXPECT_EQ(head.node, model->object.findNode("head"));
    EXPECT_EQ(head.material, 1);
    EXPECT_EQ(head.lodLevel, 0);
    EXPECT_NEAR(head.center.z, 2.5f, 1e-5f);
    EXPECT_NEAR(head.radius, std::sqrt(3.0f) * 0.25f, 1e-5f);
    // The world knows both zones of type 2.
    EXPECT_EQ(world.addEnemyCollider(2)->instances.size(), 2u);
}

TEST_F(HitZoneSetup, DistancesMaterialsAndArmour) {
    Loader::Scene3DN scene = CombatTest::enemyModel();
    // Layer names carry settings as tags. The NAME layers give the detail distances, 0 and 20;
    // both ZONE layers have distance 1, so it is listed once. Blanks before or inside the
    // parentheses are accepted.
    scene.layerNames = {"DIST(0)_NAME(body)", "DIST(1)_COLID(flesh)_ZONE(body)_ARMOUR(0.5)",
                        "DIST (1)_COLID(glass)_ZONE( head )", "DIST(20)_NAME(body)"};
    // ARMOUR can also stand in a node's name: the head gets 3 from here, the body 0.5 from its
    // layer.
    scene.nodes.back().name = "head_ARMOUR(3)";
    setUp(scene);
    type.setupHitZones(materials, 0, world, events);
    EXPECT_EQ(type.zoneDistances, (std::vector<float>{1.0f}));
    EXPECT_EQ(type.lodDistances, (std::vector<float>{0.0f, 20.0f}));
    EXPECT_EQ(type.partNodes.at("body"), (std::vector<int32_t>{0, 3}));
    const HitZone& head = type.hitZones.at("head").at(0);
    // glass is not among the materials, so the index is -1; the zone is still made.
    EXPECT_EQ(head.material, -1);
    EXPECT_EQ(head.lodLevel, 0);
    EXPECT_EQ(head.damageFactor, 3.0f);
    EXPECT_EQ(type.hitZones.at("body").at(0).damageFactor, 0.5f);
}

}  // namespace
