/*
 * Runs the combat loaders and the file check over the sample content. Source files come from the
 * content folder, while the archive, the models and the HUD pictures come from the run folder and
 * have to be built first. The fixture sends log lines to standard error as well; the test that
 * loads enemies and materials and the one that checks every file capture that stream and demand
 * that it stays empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "CombatFixtures.h"
#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MemFile.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatCheck.h"
#include "game/combat/CombatLists.h"
#include "game/combat/CombatLoad.h"
#include "game/combat/weapons/WeaponDef.h"
#include "game/gui/LayoutGUI.h"

namespace {

namespace fs = std::filesystem;

const fs::path kContent = TOLM_CONTENT_DIR;

// A file that cannot be opened gives an empty vector and no error, so callers test for emptiness
// where the file must exist.
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample level archive as the build packs it with tolm-pack into the run folder.
std::unique_ptr<Blob> sampleArchive() {
    const fs::path path = fs::path(TOLM_RUN_DIR) / "data" / "ai.zip";
    std::vector<uint8_t> bytes = readFile(path);
    // Not an ASSERT, because googletest's fatal assertions need a function returning void. A
    // missing archive is recorded as a failure and the test goes on with an empty blob.
    EXPECT_FALSE(bytes.empty()) << path;
    return std::make_unique<Blob>("ai.zip", std::move(bytes), nullptr);
}

// Log lines go to standard error as well while a test captures them.
class SampleData : public ::testing::Test {
protected:
    // The switch is not tied to the test object, so TearDown has to turn it off again.
    void SetUp() override { Tolm::setDebuggerOutput(true); }
    void TearDown() override { Tolm::setDebuggerOutput(false); }
};

TEST_F(SampleData, EnemiesAndMaterialsLoadWithoutComplaint) {
    auto archive = sampleArchive();
    std::vector<std::string> names;
    Tolm::readNarrowLines(names, (kContent / "data/levels/level23/_usedEnemis").string());
    while (!names.empty() && names.back().empty()) names.pop_back();
    CombatLists lists;
    CombatTest::FixtureAssets assets;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    beginCombatLoad(lists);
    loadEnemyTypes(names, *archive, assets, lists);
    loadCollisionMaterials((kContent / "data/assets/decals/CollisionParticles.dat").string(), assets, lists);
    // Log lines are copied to standard error here, so an empty capture means that the load logged
    // nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(lists.enemyTypes.size(), 2u);
    const EnemyType& grunt = lists.enemyTypes[0];
    EXPECT_EQ(grunt.name, "grunt");
    EXPECT_EQ(grunt.hitPoints, 10.0f);
    EXPECT_EQ(grunt.points, 100);
    EXPECT_EQ(grunt.bonus, "HEAD");
    EXPECT_EQ(grunt.positionNodeName, "hips");
    EXPECT_EQ(grunt.deathClips.size(), 2u);
    EXPECT_EQ(lists.enemyTypes[1].hitPoints, 5.0f);
    EXPECT_EQ(lists.aiGroups.size(), 2u);
    EXPECT_EQ(findAiScript(lists.aiGroups[static_cast<size_t>(grunt.aiGroup)], "STD"), 0);
    const auto& run = lists.aiGroups[static_cast<size_t>(lists.enemyTypes[1].aiGroup)].at(0);
    EXPECT_TRUE(run.dynamic);
    EXPECT_FLOAT_EQ(run.transitions[1].percent, 0.5f);
    // The shot sound lies in the SHOOT clip.
    EXPECT_EQ(assets.sounds, (std::vector<std::string>{"shot.wav", "ric.wav"}));
    EXPECT_EQ(lists.modelEvents.clipEvents(grunt.modelEventIndex)[static_cast<size_t>(grunt.clipIndex.at("SHOOT"))].size(), 1u);
    ASSERT_EQ(lists.collisionMaterials.size(), 2u);
    EXPECT_EQ(lists.collisionMaterials[0].name, "concrete");
    EXPECT_EQ(lists.collisionMaterials[1].particleEffect, "blood");
}

TEST_F(SampleData, EnemyModelsGiveTheirZones) {
    Tolm_render::NullRender render;
    for (const char* enemy : {"grunt", "runner"}) {
        SCOPED_TRACE(enemy);
        const fs::path path = fs::path(TOLM_RUN_DIR) / "data/assets" / (std::string(enemy) + ".3DN");
        std::vector<uint8_t> bytes = readFile(path);
        ASSERT_FALSE(bytes.empty()) << path;
        // Reads from bytes, which is declared first and so outlives both the file and the model.
        Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, enemy);
        Tolm::Object model;
        ASSERT_TRUE(model.load(&file, Tolm::Object::kKeepQueryGeometry, nullptr));
        ASSERT_TRUE(model.isReady());
        EnemyType type;
        type.model = &model;
        // flesh sits at index 1, so the material check below can tell a match from an index of 0.
        std::vector<CollisionMaterial> materials(2);
        materials[1].name = "flesh";
        CollisionWorld world;
        ModelEventRegistry events;
        type.setupHitZones(materials, 0, world, events);
        EXPECT_GE(type.allNode, 0);
        EXPECT_GT(type.allRadius, 0.5f);
        // A figure on three bones: in the death clip the hips sink and the neck goes with them.
        for (const char* bone : {"hips", "spine", "neck"}) EXPECT_GE(model.findNode(bone), 0) << bone;
        const int neck = model.findNode("neck");
        // The neck has to be more than 0.5 lower along z at frame 89 than at frame 0.
        EXPECT_LT(model.getNodeTransform(neck, 89.0f).translation().z, model.getNodeTransform(neck, 0.0f).translation().z - 0.5f);
        EXPECT_EQ(type.partNodes.at("body"), (std::vector<int32_t>{0}));
        ASSERT_EQ(type.hitZones.size(), 2u);
        EXPECT_EQ(type.hitZones.at("body").size(), 1u);
        EXPECT_EQ(type.hitZones.at("head").size(), 1u);
        EXPECT_EQ(type.hitZones.at("head")[0].material, 1);
        // A shot from in front reaches the head zone of a placed enemy.
        EnemyCollider* collider = world.addEnemyCollider(0);
        // Placed with a default matrix, so the head keeps its model height and the ray can be
        // aimed at its centre.
        world.updateEnemyCollider(0, Tolm::Matrix34(), 0.0f, collider);
        RayResult result;
        world.rayQuery({0, -10, type.hitZones.at("head")[0].center.z}, {0, 1, 0}, result);
        // A negative distance means no hit; the owner's zone pointer is read only after that is
        // ruled out.
        ASSERT_GE(result.distance, 0.0f);
        EXPECT_EQ(result.owner.zone->name, "head");
    }
}

// The HUD shows a weapon's icon from the picture of its layout helper HELPER_Gun<Icon ID>: each
// weapon of the sample archive, read as the game reads it, shows a picture of its own, shared
// only with the weapons of its icon number (the rifle's upgrades).
TEST_F(SampleData, EachWeaponShowsAnIconOfItsOwn) {
    auto archive = sampleArchive();
    std::vector<std::string> entries;
    archive->list("assets/guns/", entries);
    ASSERT_GE(entries.size(), 4u);
    // The folder is handed over with a "/" at its end, which path.string() does not add here.
    LayoutGUI hud;
    hud.load((fs::path(TOLM_RUN_DIR) / "data/menu/hud").string() + "/");
    CombatTest::FixtureAssets assets;
    std::map<int32_t, std::pair<std::string, std::vector<uint8_t>>> iconOf;  // icon number: a weapon, its picture
    for (const std::string& entry : entries) {
        const std::string name = fs::path(entry).stem().string();
        const WeaponDef weapon(assets, nullptr, name, *archive);
        // iconId counts from 0 and the helper layers from 1: icon 0 uses HELPER_Gun1.
        const std::string picture = hud.layerImagePath(u"HELPER_Gun" + Tolm::widen(std::to_string(weapon.iconId + 1)));
        const std::vector<uint8_t> bytes = readFile(picture);
        ASSERT_FALSE(bytes.empty()) << name << ": no picture " << picture;
        // emplace keeps the first weapon of an icon number, so later weapons with that number
        // leave the entry alone. The picture is then compared with those of the other numbers
        // found so far.
        iconOf.emplace(weapon.iconId, std::make_pair(name, bytes));
        for (const auto& [icon, other] : iconOf)
            if (icon != weapon.iconId) {
                EXPECT_TRUE(bytes != other.second) << name << " shows the icon of " << other.first << " (" << picture << ")";
            }
    }
    EXPECT_GE(iconOf.size(), 4u) << "the pistol, the rifle, the shotgun and the tank";
}

TEST_F(SampleData, EveryFilePassesTheCheck) {
    // Counts the files checked, so that the test also fails when one is added, goes missing or is
    // no longer recognised by its name.
    int checked = 0;
    for (const auto& file : fs::recursive_directory_iterator(kContent)) {
        const CombatFileKind kind = combatFileKind(file.path().string());
        if (!file.is_regular_file() || kind == CombatFileKind::None) continue;
        SCOPED_TRACE(file.path().string());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const CombatCheck result = checkCombatFile(kind, file.path().filename().string(), readFile(file.path()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(result.error);
        EXPECT_FALSE(result.summary.empty());
        ++checked;
    }
    EXPECT_EQ(checked, 21);  // the demo plays the sample mission a second time as level02
}

TEST_F(SampleData, CheckReportsFileAndLine) {
    const std::string text = "START(STA)[]\n_START|1->IDLE|[1,1]|GoTo:\"ATTACK(STA)\nIDLE|1->IDLE|[0,0]|\n";
    const auto error = checkCombatFile(CombatFileKind::AiScript, "std.ai", {text.begin(), text.end()}).error;
    ASSERT_TRUE(error);
    EXPECT_EQ(error->where, "std.ai:2");
    EXPECT_EQ(error->message,
              "Brakuje cudzyslowiu w skrypcie AI przy liscie polecen : GoTo:\"ATTACK(STA)");
    struct Case {
        const char* name;
        CombatFileKind kind;
    };
    // Folders before the name do not matter, but case does: collisionparticles.dat gives None. The
    // ending .txt alone is not enough either, so frames.txt is taken and readme.txt is not.
    const Case kinds[] = {{"a/b/grunt.enm", CombatFileKind::EnemyType},   {"x.ai", CombatFileKind::AiScript},
                          {"frames.txt", CombatFileKind::Frames},         {"grunt.ss", CombatFileKind::ModelEvents},
                          {"tank.cpl", CombatFileKind::ConstructList},    {"CollisionParticles.dat", CombatFileKind::CollisionParticles},
                          {"collisionparticles.dat", CombatFileKind::None}, {"readme.txt", CombatFileKind::None}};
    for (const Case& c : kinds) EXPECT_EQ(combatFileKind(c.name), c.kind) << c.name;
}

}  // namespace
