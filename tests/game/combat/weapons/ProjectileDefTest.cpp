/*
 * Feeds short projectile files to the loader and checks the fields that come out. Each row of the
 * table holds a file's text and a check; the one parameterised test puts the text in an archive
 * under a fixed path, loads it, and hands the definition to the check together with the assets,
 * which record the sounds and models asked for. The tests after the table load a whole folder of
 * definitions, look them up by name, and read a level's weapon list from a temporary folder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CombatFixtures.h"
#include "engine/files/TempFolder.h"
#include "game/combat/weapons/LevelWeapons.h"
#include "game/combat/weapons/ProjectileDef.h"

namespace {

using CombatTest::FixtureAssets;
using CombatTest::makeArchive;

struct ProjectileCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* text;
    std::function<void(const ProjectileDef&, const FixtureAssets&)> check;
};

class ProjectileFile : public ::testing::TestWithParam<ProjectileCase> {};

TEST_P(ProjectileFile, Reads) {
    const ProjectileCase& c = GetParam();
    auto archive = makeArchive({{"assets/projectiles/grenade", c.text}});
    FixtureAssets assets;
    ProjectileDef projectile;
    projectile.load("assets/projectiles/grenade", assets, *archive);
    // The name comes from the last part of the path, not from the text.
    EXPECT_EQ(projectile.name, "grenade");
    c.check(projectile, assets);
}

const ProjectileCase kProjectileCases[] = {
    {"CommentAfterTheValue", "SPEED: 50 // metres, roughly\n// SPEED: 70\n",
     [](const ProjectileDef& p, const FixtureAssets&) { EXPECT_EQ(p.speed, 50.0f); }},
    {"GravityIsAWholeNumber", "GRAVITY: 9.81\n",
     [](const ProjectileDef& p, const FixtureAssets&) { EXPECT_EQ(p.gravity, 9.0f); }},
    // Keys the file lacks: the defaults, and 0 where there is none.
    {"MissingKeys", "Icon ID: 4\n",
     [](const ProjectileDef& p, const FixtureAssets& a) {
         // The default keeps its fraction, though the same 9.81 written in a file reads as 9.
         EXPECT_FLOAT_EQ(p.gravity, 9.81f);
         EXPECT_EQ(p.iconId, 4);
         EXPECT_TRUE(p.lowSpeedDetonation);
         EXPECT_EQ(p.explosionVolume, 2.0f);
         EXPECT_EQ(p.explosionSourceSize, 3.0f);
         EXPECT_EQ(p.explosionPriority, 1.0f);
         EXPECT_EQ(p.launchVolume, 1.0f);
         EXPECT_EQ(p.launchPriority, 1.0f);
         for (float value : {p.speed, p.range, p.damage, p.bounce, p.detonationTime, p.particlePower, p.particleSize,
                             p.particleIntens, p.trailPower, p.trailSize, p.trailIntens, p.throwMoment})
             EXPECT_EQ(value, 0.0f);
         // 0 would be a real index, so -1 marks that there is no node.
         EXPECT_EQ(p.nodeIndex, -1);
         EXPECT_EQ(p.model, nullptr);
         EXPECT_TRUE(a.sounds.empty());
     }},
    {"LowSpeedDetonationOff", "BOUNCE: 0.5\nthis one rolls: LOW SPEED DETONATION OFF\n",
     [](const ProjectileDef& p, const FixtureAssets&) {
         EXPECT_EQ(p.bounce, 0.5f);
         // Unlike the keys, this switch works from the middle of a line.
         EXPECT_FALSE(p.lowSpeedDetonation);
     }},
    {"SwitchInACommentDoesNothing", "// LOW SPEED DETONATION OFF\n",
     [](const ProjectileDef& p, const FixtureAssets&) { EXPECT_TRUE(p.lowSpeedDetonation); }},
    // Every key must open its line; the volume keys are not the sound keys.
    {"KeysOpenTheLine", " SPEED: 5\nRANGE:4\nExplosion Sound Volume: 0.5\nExplosion Sound: big bang.wav\n",
     [](const ProjectileDef& p, const FixtureAssets& a) {
         // The space before SPEED keeps the key from opening its line, so the value stays at 0.
         // RANGE, with no space after its colon, is read.
         EXPECT_EQ(p.speed, 0.0f);
         EXPECT_EQ(p.range, 4.0f);
         EXPECT_EQ(p.explosionVolume, 0.5f);
         // One sound only: the volume line asked for none. The space inside the file name is
         // dropped.
         EXPECT_EQ(a.sounds, (std::vector<std::string>{"bigbang.wav"}));
         EXPECT_NE(p.explosionSound, nullptr);
         EXPECT_EQ(p.launchSound, nullptr);
     }},
    {"NamesAndModel", "Granade Model: data/assets/nade.3DN\nPARTICL TYPE: big boom\nTRAIL TYPE: smoke\nNODE: tip\n",
     [](const ProjectileDef& p, const FixtureAssets& a) {
         EXPECT_EQ(a.objectRequests, (std::vector<std::string>{"data/assets/nade.3DN"}));
         // Spaces are dropped here as in sound names, while the model's path above is passed on as
         // written.
         EXPECT_EQ(p.particleType, "bigboom");
         EXPECT_EQ(p.trailType, "smoke");
         EXPECT_EQ(p.node, "tip");
     }},
    {"DetonationAndDamage", "Detonation Time: 3\nDAMAGE: 25.5\nPARTICL INTENS: 0.75\nTRAIL SIZE: 2\n",
     [](const ProjectileDef& p, const FixtureAssets&) {
         EXPECT_EQ(p.detonationTime, 3.0f);
         // Damage keeps its fraction, unlike gravity.
         EXPECT_EQ(p.damage, 25.5f);
         EXPECT_EQ(p.particleIntens, 0.75f);
         EXPECT_EQ(p.trailSize, 2.0f);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProjectileFile, ::testing::ValuesIn(kProjectileCases),
                         [](const ::testing::TestParamInfo<ProjectileCase>& info) { return std::string(info.param.name); });

TEST(ProjectileDef, FolderGivesOneDefinitionPerFile) {
    auto archive = makeArchive({{"assets/projectiles/grenade", "SPEED: 20\n"},
                                {"assets/projectiles/bazooka_missile.txt", "SPEED: 60\n"},
                                {"assets/guns/rifle.gun", "Clip Size: 3\n"}});
    FixtureAssets assets;
    // Starts with three blank entries and must end with two, so the load replaces what the list
    // held instead of adding to it. The gun file, outside the projectiles folder, gives no entry.
    std::vector<ProjectileDef> projectiles(3);
    loadProjectileDefs(*archive, assets, projectiles);
    ASSERT_EQ(projectiles.size(), 2u);
    const int32_t grenade = projectileIndex(projectiles, "grenade");
    // The name is looked up without the file's .txt ending.
    const int32_t missile = projectileIndex(projectiles, "bazooka_missile");
    // Stops the test on a missing name, as -1 cast to size_t would index far past the end.
    ASSERT_GE(grenade, 0);
    ASSERT_GE(missile, 0);
    EXPECT_EQ(projectiles[static_cast<size_t>(grenade)].speed, 20.0f);
    EXPECT_EQ(projectiles[static_cast<size_t>(missile)].speed, 60.0f);
    // Lookup minds upper and lower case, and an empty name finds nothing.
    EXPECT_EQ(projectileIndex(projectiles, "Grenade"), -1);
    EXPECT_EQ(projectileIndex(projectiles, ""), -1);
}

TEST(LevelWeapons, StandardWeaponsThenTheLevelList) {
    TempFolder folder;
    folder.write("level23/_usedavatars", "shotgun\ntank\n");
    // The five standard names come first, then the file's lines in their own order.
    EXPECT_EQ(readLevelWeaponNames(folder.file("level23/")),
              (std::vector<std::string>{"_pistol", "_std1", "_std2", "_std3", "_std4", "shotgun", "tank"}));
    // Nothing was written for this level, and a missing list still gives the standard five.
    EXPECT_EQ(readLevelWeaponNames(folder.file("level24/")),
              (std::vector<std::string>{"_pistol", "_std1", "_std2", "_std3", "_std4"}));
}

}  // namespace
