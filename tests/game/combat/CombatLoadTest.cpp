/*
 * Checks two readers used when combat data is loaded: the one for names in the enemy list and the
 * one for collision materials. Materials come from text in groups of five lines, and their sounds
 * and decals are requested from the fixture assets, which record the names. Refusals are printed
 * to stdout, so the tests capture it and look at the result and the message together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CombatFixtures.h"
#include "game/combat/CombatLists.h"
#include "game/combat/CombatLoad.h"

namespace {

TEST(EnemyList, MutedNames) {
    struct Case {
        const char* name;
        bool valid;
        const char* typeName;
        bool muted;
    };
    // The prefix takes one separator, a space or an underscore, and what follows is the type name.
    // With nothing after it the entry is refused; a word that merely resembles the prefix is an
    // ordinary name.
    const Case cases[] = {
        {"grunt", true, "grunt", false},
        {"MUTED grunt", true, "grunt", true},
        {"MUTED_runner", true, "runner", true},
        {"MUTED", false, "", false},
        {"MUTED ", false, "", false},
        {"MUTE", true, "MUTE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        const auto entry = readEnemyListEntry(c.name);
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_EQ(entry.has_value(), c.valid);
        // A message is printed exactly when the entry is refused.
        EXPECT_EQ(log.empty(), c.valid);
        if (!entry) continue;
        EXPECT_EQ(entry->typeName, c.typeName);
        EXPECT_EQ(entry->muted, c.muted);
    }
}

// GoogleTest makes a new fixture object for each test, so the recorded requests and the log start
// empty.
class CollisionParticles : public ::testing::Test {
protected:
    std::vector<CollisionMaterial> build(const std::vector<std::string>& lines) {
        std::vector<CollisionMaterial> out;
        testing::internal::CaptureStdout();
        buildCollisionMaterials(lines, out, assets);
        log = testing::internal::GetCapturedStdout();
        return out;
    }
    CombatTest::FixtureAssets assets;
    std::string log;
};

TEST_F(CollisionParticles, GroupsOfFiveLines) {
    // The lines of a group are name, effect, sounds, decals and a fifth left blank here. The name
    // ends at the colon, and the sound without a closing bracket is dropped.
    const auto materials = build({"concrete: hard stuff", "sparks", "[NULL,50][ric.wav,50][broken,3", "hole.png,hole2.png",
                                  "", "flesh:", "blood", "[NULL,1]", "", ""});
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].name, "concrete");
    EXPECT_EQ(materials[0].particleEffect, "sparks");
    ASSERT_EQ(materials[0].sounds.size(), 2u);
    EXPECT_EQ(materials[0].sounds[0].name, "NULL");
    // NULL stays in the list as a silent choice with its weight, and the assets are never asked
    // for it.
    EXPECT_EQ(materials[0].sounds[0].sound, nullptr);
    EXPECT_EQ(materials[0].sounds[0].weight, 50.0f);
    EXPECT_NE(materials[0].sounds[1].sound, nullptr);
    EXPECT_EQ(assets.sounds, (std::vector<std::string>{"ric.wav"}));
    EXPECT_EQ(materials[0].decals.size(), 2u);
    EXPECT_EQ(assets.images,
              (std::vector<std::string>{"data/assets/decals/hole.png", "data/assets/decals/hole2.png"}));
    EXPECT_EQ(materials[1].name, "flesh");
    EXPECT_TRUE(materials[1].decals.empty());
    // keepAlive is called once per material.
    EXPECT_EQ(assets.keepAlives, 2);
}

TEST_F(CollisionParticles, ShortLastGroupReadsEmptyLines) {
    // Seven lines make one full group and two lines of a second, whose missing sounds and decals
    // read as empty.
    const auto materials = build({"a:", "fx", "[x.wav,1]", "", "", "b:", "smoke"});
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[1].name, "b");
    EXPECT_EQ(materials[1].particleEffect, "smoke");
    EXPECT_TRUE(materials[1].sounds.empty());
    EXPECT_TRUE(materials[1].decals.empty());
}

TEST_F(CollisionParticles, AByteHoldsAtMost255Materials) {
    std::vector<std::string> lines;
    // The names run from m0 to m254 for the 255 that fit; the 256th, m255, is refused with a
    // message and cannot be found afterwards.
    for (int i = 0; i < 256; ++i) {
        lines.push_back(std::to_string(i).insert(0, 1, 'm') + ":");
        lines.insert(lines.end(), 4, "");
    }
    const auto materials = build(lines);
    EXPECT_EQ(materials.size(), 255u);
    EXPECT_NE(log.find("material \"m255\" refused"), std::string::npos) << log;
    EXPECT_EQ(findCollisionMaterial(materials, "m254"), 254);
    EXPECT_EQ(findCollisionMaterial(materials, "m255"), -1);
}

TEST(CombatLoad, MaterialsFromTheFileAndNoneWhenMissing) {
    // The process id in the folder name keeps test runs at the same time apart.
    const auto folder = std::filesystem::temp_directory_path() / ("tolm-combat-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = (folder / "CollisionParticles.dat").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // loaded. The lines end in CR LF, and the effect must compare equal to "blood" without a
    // trailing CR.
    std::ofstream(path) << "concrete:\r\nsparks\r\n[NULL,50][ric.wav,50]\r\nhole.png\r\n\r\nflesh:\r\nblood\r\n[NULL,1]\r\n";
    CombatLists lists;
    CombatTest::FixtureAssets assets;
    testing::internal::CaptureStdout();
    loadCollisionMaterials(path, assets, lists);
    ASSERT_EQ(lists.collisionMaterials.size(), 2u);
    EXPECT_EQ(lists.collisionMaterials[0].decals.size(), 1u);
    EXPECT_EQ(lists.collisionMaterials[1].particleEffect, "blood");
    // The lists still hold two materials here; after a new load begins and the file is missing,
    // none of them may remain.
    beginCombatLoad(lists);
    loadCollisionMaterials((folder / "missing.dat").string(), assets, lists);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(lists.collisionMaterials.empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
