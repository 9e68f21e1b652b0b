#include <gtest/gtest.h>

#include <string>

#include "engine/files/TempFolder.h"
#include "game/level/LevelToolRun.h"

namespace {

ToolRun checkFiles(const std::string& files) { return runLevelTool("check " + files); }

TEST(CombatTool, SampleFilesPass) {
    const std::string ai = std::string(TOLM_CONTENT_DIR) + "/ai/assets/";
    const ToolRun run = checkFiles(ai + "enemies/grunt.enm " + ai + "ai/grunt/std.ai " + ai + "ai/runner/frames.txt " +
                                   ai + "grunt.ss " + TOLM_CONTENT_DIR + "/data/assets/decals/CollisionParticles.dat");
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* line : {"type grunt hp 10", "script std static transitions 3 instant 0", "clip SHOOT 1.000000 2.000000",
                             "event 1.000000 variants 1", "material concrete effect sparks sounds 2"})
        EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
}

TEST(CombatTool, ProblemsNameFileAndLine) {
    TempFolder folder;
    const std::string script = folder.write("bad.ai", "A(STA)[]\nIDLE|1->WALK\nIDLE|1->WALK|[0,0]|GoTo:\"B\n");
    const ToolRun bad = checkFiles(script);
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_TRUE(has(bad.out, "bad.ai:2: no repeat range [a,b] after the target, [0,0] is taken")) << bad.out;
    EXPECT_TRUE(has(bad.out, script + ":3: Brakuje cudzyslowiu w skrypcie AI przy liscie polecen : GoTo:\"B"))
        << bad.out;

    const std::string list = folder.write("tank.cpl", "turret,hull\nstd=aim\n");
    const ToolRun lenient = checkFiles(list);
    EXPECT_EQ(lenient.status, 0) << lenient.out;
    EXPECT_TRUE(has(lenient.out, "tank.cpl: AI list \"std\" names 1 scripts for 2 parts")) << lenient.out;
}

}  // namespace
