#include <gtest/gtest.h>

#include "CombatFixtures.h"
#include "game/level/ConstructDef.h"

namespace {

using Parts = std::vector<std::string>;

TEST(ConstructDef, PartsAndAiLists) {
    auto archive = CombatTest::makeArchive({
        {"assets/enemies/tank.cpl",
         "turret, \thull ,wheels\n"
         "std=aim,drive,roll\n"
         "EDITOR SUPPORTED\n"
         "alt = a,,b,c\n"
         "std=x,y,z\n"},
    });
    ConstructDef def;
    def.load("assets/enemies/tank.cpl", *archive);
    EXPECT_EQ(def.name, "tank");
    EXPECT_EQ(def.parts, (Parts{"turret", "hull", "wheels"}));
    ASSERT_EQ(def.aiLists.size(), 2u);
    // The later line of a key replaces the earlier; an empty slice moves the later names up.
    EXPECT_EQ(def.aiLists.at("std"), (Parts{"x", "y", "z"}));
    EXPECT_EQ(def.aiLists.at("alt"), (Parts{"a", "b", "c"}));

    ConstructDef missing;
    missing.load("assets/enemies/none.cpl", *archive);
    EXPECT_EQ(missing.name, "none");
    EXPECT_TRUE(missing.parts.empty());
}

TEST(ConstructDef, ListsOfTheArchive) {
    auto archive = CombatTest::makeArchive({
        {"assets/enemies/a.cpl", "p1,p2\nstd=s1\n"},
        {"assets/enemies/a.cpl.bak", "q1\n"},
        {"assets/enemies/grunt.enm", "HP: 1\n"},
        {"assets/enemies/sub/b.cpl", "r1\n"},
        {"assets/other/c.cpl", "s1\n"},
    });
    std::vector<ConstructDef> list;
    std::map<std::string, Parts> table;
    testing::internal::CaptureStdout();
    loadConstructLists(*archive, list, table);
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(list.size(), 3u);
    // ".cpl" in the middle of a name counts, and gives the same construct name: the later
    // definition takes the table entry, lookups still find the first, and the second is logged.
    EXPECT_EQ(table.at("a"), (Parts{"q1"}));
    EXPECT_EQ(findConstruct(list, "a")->parts, (Parts{"p1", "p2"}));
    EXPECT_NE(log.find("construct \"a\" is defined twice"), std::string::npos) << log;
    EXPECT_NE(log.find("AI list \"std\" names 1 scripts for 2 parts"), std::string::npos) << log;
    EXPECT_EQ(table.at("b"), (Parts{"r1"}));
    EXPECT_EQ(table.count("c"), 0u);
    EXPECT_EQ(findConstruct(list, "A"), nullptr);
}

}  // namespace
