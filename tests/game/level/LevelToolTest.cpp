#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MapFixtures.h"
#include "engine/files/TempFolder.h"
#include "engine/files/WorkingFolder.h"
#include "game/level/LevelToolRun.h"
#include "game/level/map/MapFile.h"

namespace {

TEST(LevelTool, MapFromANodeListChecksBackWithItsNames) {
    TempFolder folder;
    const std::string source = folder.write(
        "nodes.txt",
        "# kind name x y z turn values\n"
        "omni lamp 1 2 3 0 1 0.9 0.8 40 2 ON\n"
        "lod tree 5 5 0 0 pine\n"
        "destructible b1 0 0 0 0 barrel_exp\n"
        "destructible b2 0 0 0 0 barrel_exp\n"
        "construct c 10 0 0 90 tank\n");
    const std::string map = folder.file("x_map.zq3map");
    ASSERT_EQ(runLevelTool("map " + source + " " + map).status, 0);
    const ToolRun check = runLevelTool("check " + map);
    EXPECT_EQ(check.status, 0) << check.out;
    for (const char* line : {"named 0 ENEMY(barrel_exp)_AI(std)_NAME_Fake3dnNode__2\n",
                             "named 2 CONSTRUCT(tank)_AI(std)_NAME_Fake3dnNode__4\n", "lod 0 LodFakeNode0__ pine\n",
                             "enemy barrel_exp\n", "barrels 2\n"})
        EXPECT_TRUE(has(check.out, line)) << line << check.out;
}

TEST(LevelTool, RefusesMalformedFilesWithTheirLine) {
    TempFolder folder;
    const std::string badList = folder.write("bad.txt", "omni lamp 1 2 3 0 1 0.9 0.8 40 2 MAYBE\nwall w 0 0 0 0\n");
    const ToolRun list = runLevelTool("map " + badList + " " + folder.file("out.zq3map"));
    EXPECT_EQ(list.status, 1);
    EXPECT_TRUE(has(list.out, "bad.txt:1: ")) << list.out;
    EXPECT_TRUE(has(list.out, "bad.txt:2: unknown kind wall")) << list.out;

    const std::string cut = folder.write("cut_map.zq3map", "2\n0\nlamp\n1\n0\n");
    const ToolRun map = runLevelTool("check " + cut);
    EXPECT_EQ(map.status, 1);
    EXPECT_TRUE(has(map.out, "cut_map.zq3map:1: node count 2 does not fit the lines left")) << map.out;

    const std::string config = folder.write("x_config", "SCEN PARAMS PATH: a\nSCEN PARAMS PATH LOW: b\n");
    const std::string lod = folder.write("tree.lod", "\n50 high\n");
    const std::string props = folder.write("a.scnprop", "sun 1\nrange 1 2\nFX Warp A 1 1 1 1\n");
    const ToolRun others = runLevelTool("check " + config + " " + lod + " " + props);
    EXPECT_EQ(others.status, 1);
    EXPECT_TRUE(has(others.out, "nie podano wszystkich sciezek do sceneparams!")) << others.out;
    EXPECT_TRUE(has(others.out, "tree.lod:1: no model line")) << others.out;
    EXPECT_TRUE(has(others.out, "a.scnprop:3: no effect Warp")) << others.out;
}

// A light the game reads and then adds no light for (a range or outer cone not above 0): the map
// writer refuses it in a node list, and the check reports it in a map file.
TEST(LevelTool, LightsTheGameWouldNotLightAreReported) {
    TempFolder folder;
    const std::string list = folder.write("lights.txt",
                                          "omni dark 0 0 0 0 1 1 1 0 2 ON\n"
                                          "spot flat 0 0 0 0 1 1 1 40 2 OFF 0.5 0\n"
                                          "omni lamp 0 0 0 0 1 1 1 40 2 ON\n");
    const std::string out = folder.file("x_map.zq3map");
    const ToolRun map = runLevelTool("map " + list + " " + out);
    EXPECT_EQ(map.status, 1);
    EXPECT_TRUE(has(map.out, "lights.txt:1: omni has a colour, range or cone")) << map.out;
    EXPECT_TRUE(has(map.out, "lights.txt:2: spot has a colour, range or cone")) << map.out;
    EXPECT_FALSE(std::filesystem::exists(out));

    Level::MapNodeRecord dark = MapTest::lightRecord(Level::kOmniLightType, "dark", MapTest::at(0, 0, 0), false);
    dark.ints[0].value = 0.0f;
    Level::MapFileWriter writer;
    writer.add(MapTest::lightRecord(Level::kOmniLightType, "lamp", MapTest::at(0, 0, 0), false));
    writer.add(dark);
    ASSERT_TRUE(writer.write(out));
    const ToolRun check = runLevelTool("check " + out);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_TRUE(has(check.out, "x_map.zq3map:0: light node 1 dark has a colour, range or cone that is no number or "
                               "reaches nothing; it adds no light")) << check.out;
    EXPECT_FALSE(has(check.out, "light node 0")) << check.out;
}

// A node list that is missing or empty (a misspelt path in a build script) writes no map: an
// empty one would pass for the level's map in the next build.
TEST(LevelTool, AMissingOrEmptyNodeListWritesNoMap) {
    TempFolder folder;
    for (const std::string& source : {folder.file("none.txt"), folder.write("empty.txt", "")}) {
        const std::string map = folder.file("x_map.zq3map");
        const ToolRun run = runLevelTool("map " + source + " " + map);
        EXPECT_EQ(run.status, 1) << source;
        EXPECT_TRUE(has(run.err, source + ": empty or missing")) << run.err;
        FILE* written = std::fopen(map.c_str(), "rb");
        EXPECT_EQ(written, nullptr) << source;
        if (written != nullptr) std::fclose(written);
    }
}

// A map path that names the node list itself (a slip in a build script) would replace the
// list by the map it was made from: the run is refused and the list kept.
TEST(LevelTool, AMapOverItsOwnNodeListIsRefused) {
    TempFolder folder;
    const std::string list = "omni lamp 1 2 3 0 1 0.9 0.8 40 2 ON\n";
    const std::string source = folder.write("nodes.txt", list);
    for (const std::string& out : {source, folder.file("./nodes.txt")}) {
        const ToolRun run = runLevelTool("map " + source + " " + out);
        EXPECT_EQ(run.status, 1) << out;
        EXPECT_TRUE(has(run.err, "would overwrite")) << run.err;
        EXPECT_EQ(folder.read("nodes.txt"), list);
    }
}

// Every file the build puts in a sample level's folder is one the game reads when it loads the
// level: the check of the whole folder, run in the run folder as a modder runs it, passes, with
// no warning (the texts give every bonus its name and the mission its hint).
TEST(LevelTool, EachSampleLevelFolderPassesWhole) {
    const std::filesystem::path run = TOLM_RUN_DIR;
    std::vector<std::string> levels;
    for (const auto& entry : std::filesystem::directory_iterator(run / "data/levels"))
        levels.push_back(entry.path().filename().string());
    EXPECT_GE(levels.size(), 2u) << "the mission and the demo's copy of it";
    WorkingFolder inRun(run.string());
    ASSERT_TRUE(inRun.entered());
    for (const std::string& level : levels) {
        const ToolRun check = runLevelTool("check data/levels/" + level + "/*");
        EXPECT_EQ(check.status, 0) << level << "\n" << check.out;
        EXPECT_FALSE(has(check.out, ": warning: ")) << level << "\n" << check.out;
        for (const std::string& line : {"== data/levels/" + level + "/_usedEnemis\n", std::string("type grunt hp 10"),
                                        "== data/levels/" + level + "/" + level + "_map.zq3map\n"})
            EXPECT_TRUE(has(check.out, line)) << line << "\n" << check.out;
    }
}

// The game's readers print progress lines for its developers ("enemy: 0 - before", the lines
// read, "before load 3DN", the background loader going idle) to standard output, where they
// broke up the report: they go to standard error, while the game's messages stay in the report.
TEST(LevelTool, TheGamesDebugLinesStayOffTheReport) {
    WorkingFolder inRun(TOLM_RUN_DIR);
    ASSERT_TRUE(inRun.entered());
    const std::string enemy = std::string(TOLM_CONTENT_DIR) + "/ai/assets/enemies/grunt.enm";
    const ToolRun check = runLevelTool("check data/levels/level23/_usedEnemis " + enemy);
    EXPECT_EQ(check.status, 0) << check.out;
    for (const char* report : {"== data/levels/level23/_usedEnemis\ntype grunt hp 10 points 100\n", "type grunt hp 10"})
        EXPECT_TRUE(has(check.out, report)) << report << "\n" << check.out;
    for (const char* debug : {"enemy: 0 - before", "\t\t\t1\n", "before load 3DN", "after load 3DN", "BGLauncher"})
        EXPECT_FALSE(has(check.out, debug)) << debug << "\n" << check.out;
    EXPECT_TRUE(has(check.err, "enemy: 0 - before")) << check.err;
    EXPECT_TRUE(has(check.err, "before load 3DN")) << check.err;
}

TEST(LevelTool, AFileItCannotReadFailsWhateverItsKind) {
    TempFolder folder;
    for (const char* name : {"level23_00.ls", "x.zq3map", "x_config", "a.scnprop", "tree.lod", "flare.dat", "hands.dat",
                             "bonus_medkit.txt", "footsteps.cfg", "grunt.enm", "_usedEnemis"}) {
        const ToolRun run = runLevelTool("check " + folder.file(name));
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_TRUE(has(run.out, folder.file(name) + ":0: cannot be read\n")) << run.out;
    }
}

// A folder where a file is named (a slip in a build script) is no file the game could read:
// some readers would take its no bytes for an empty file and pass it.
TEST(LevelTool, AFolderInAFilesPlaceFailsWhateverItsKind) {
    TempFolder folder;
    for (const char* name : {"level23_00.ls", "x.zq3map", "x_config", "a.scnprop", "tree.lod", "flare.dat", "hands.dat",
                             "bonus_medkit.txt", "footsteps.cfg", "grunt.enm", "_usedEnemis"}) {
        std::filesystem::create_directories(folder.file(name));
        const ToolRun run = runLevelTool("check " + folder.file(name));
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_TRUE(has(run.out, folder.file(name) + ":0: cannot be read\n")) << run.out;
    }
}

TEST(LevelTool, ChecksOnCameraDescriptions) {
    TempFolder folder;
    const std::string dat = folder.write("hands.dat",
                                         "Apear: 0, 10\nLoop: 10, 40\nDisapear: 40, 55\n"
                                         "gun_node: sparks, 1.0, 2.0, 0.5, x\nwrist: smoke, 1\n");
    const ToolRun run = runLevelTool("check " + dat);
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* line : {"appear 0 10\n", "loop 10 40\n", "disappear 40 55\n", "bind gun_node sparks 1 2 0.5 follow\n",
                             "hands.dat:5: a particle binding needs"})
        EXPECT_TRUE(has(run.out, line)) << line << run.out;
}

// Each of the game's messages about a script follows the file and line it is about, which the
// game's own words name only now and then.
TEST(LevelTool, ScriptsPrintTheGamesProblemsThenTheirEvents) {
    TempFolder folder;
    const std::string script = folder.write("s.ls",
                                            "00.05.00 STAGE(5, 1.0, 00.01.00)\n"
                                            "{ALT2\n"
                                            "00.01.00 PLAY_SOUND(door_END_LEVEL.wav)\n"
                                            "}\n"
                                            "00.02.00 JUMP_AROUND\n");
    const ToolRun run = runLevelTool("check " + script);
    EXPECT_EQ(run.status, 1);
    const std::string want =
        script + ":1: Linia 1: czas konca stagu nie moze byc przed jego poczatkiem: 00.05.00 STAGE(5, 1.0, 00.01.00)\n" +
        script + ":5: Nierozpoznana komenda w linii : 00.02.00 JUMP_AROUND\n" + script +
        ":3: warning: the line holds END_LEVEL and PLAY_SOUND; END_LEVEL counts\n"
        "event 1.00 11 2\n"
        "event 5.00 10 0 key 0\n";
    EXPECT_EQ(run.out, "== " + script + "\n" + want);

    const std::string sample = std::string(TOLM_CONTENT_DIR) + "/ai/levels/level23/level23_00.ls";
    const ToolRun good = runLevelTool("check " + sample);
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_TRUE(has(good.out, "event 25.00 10 0 key 2\n")) << good.out;
    EXPECT_TRUE(has(good.out, "event 35.00 11 0\n")) << good.out;
}

// A time that does not read in full keeps, for the fields that do not read, what the line before
// left (as the game reads it, by design): a typo can end the level seconds in. The check warns
// with the time the line takes, and the game would not refuse the script, so the status is 0.
TEST(LevelTool, ScriptTimesThatDoNotReadInFullAreWarnedOf) {
    const struct {
        const char* what;
        const char* text;
        const char* warning;  // after "s.ls:"; empty for none
    } cases[] = {
        {"letter in a field", "00.05.50 CHECK_POINT\n00.3x.00 END_LEVEL\n",
         "2: warning: the time does not read in full as mm.ss.hh; the line takes the time 3.50\n"},
        {"no time", "00.05.00 CHECK_POINT\n// the end\n\nEND_LEVEL\n",
         "4: warning: the time does not read in full as mm.ss.hh; the line takes the time 5.00\n"},
        {"no time on the first line", "END_LEVEL\n",
         "1: warning: the time does not read in full as mm.ss.hh; the line takes the time 0.00\n"},
        {"inside a block", "{ALT1\n00.01.25 CHECK_POINT\n00.02 END_LEVEL\n}\n",
         "3: warning: the time does not read in full as mm.ss.hh; the line takes the time 2.25\n"},
        {"whole times, blocks and comments", "// 00.xx\n{ALT1\n0.1.5 CHECK_POINT\n}\n01.00.00 END_LEVEL\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string script = folder.write("s.ls", c.text);
        const ToolRun run = runLevelTool("check " + script);
        EXPECT_EQ(run.status, 0) << run.out;
        if (*c.warning != '\0')
            EXPECT_TRUE(has(run.out, "\n" + script + ":" + c.warning)) << run.out;
        else
            EXPECT_FALSE(has(run.out, "does not read")) << run.out;
    }
}

// A script without events (an empty export, or nothing but comments and blank lines) gives a
// level that never ends; the game's own script check refuses it, and so does this one.
TEST(LevelTool, AScriptWithoutEventsFails) {
    TempFolder folder;
    for (const char* text : {"", "// nothing yet\n\n"}) {
        const std::string script = folder.write("s.ls", text);
        const ToolRun run = runLevelTool("check " + script);
        EXPECT_EQ(run.status, 1) << text;
        EXPECT_TRUE(has(run.out, script + ":0: no events\n")) << run.out;
    }
}

// A number the game would drop its line for is reported by the check, which fails.
TEST(LevelTool, ScriptNumbersThatAreNotFiniteAreReported) {
    TempFolder folder;
    const std::string script = folder.write("s.ls", "00.01.00 BURST(smoke, n, 1, inf)\n00.02.00 CHECK_POINT\n");
    const ToolRun run = runLevelTool("check " + script);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(has(run.out, script + ":1: Linia 1: number \"inf\" is not finite: 00.01.00 BURST(smoke, n, 1, inf)\n"))
        << run.out;
    EXPECT_FALSE(has(run.out, "event 1.00 9")) << run.out;
}

TEST(LevelTool, ChecksBonusDefinitions) {
    TempFolder folder;
    const std::string head = folder.write("bonus_HEAD.txt", "Icon id: 1\nSound: bonus/head.wav\nPoints: 100\n");
    const ToolRun run = runLevelTool("check " + head);
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* line : {"name HEAD\n", "icon 1\n", "sound bonus/head.wav\n", "points 100\n"})
        EXPECT_TRUE(has(run.out, line)) << line << run.out;
    // Told apart by its folder; a line ending at its ":" reads as 0.
    const std::string chain = folder.write("bonuses/CHAIN2.txt", "Points:\n");
    const ToolRun inFolder = runLevelTool("check " + chain);
    EXPECT_EQ(inFolder.status, 0) << inFolder.out;
    EXPECT_TRUE(has(inFolder.out, "name CHAIN2\npoints 0\n")) << inFolder.out;
    const std::string nameless = folder.write("bonus_.txt", "Points: 5\n");
    const ToolRun bad = runLevelTool("check " + nameless);
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(has(bad.out, "bonus_.txt:0: the file name gives no bonus name")) << bad.out;
    // The game names a bonus by its archive entry, "assets/bonuses/" and the file: a "_" in a
    // folder above it plays no part.
    const std::string underFolder = folder.write("my_mod/assets/bonuses/HEAD.txt", "Points: 5\n");
    const ToolRun underRun = runLevelTool("check " + underFolder);
    EXPECT_EQ(underRun.status, 0) << underRun.out;
    EXPECT_TRUE(has(underRun.out, "name HEAD\n")) << underRun.out;
    const std::string namelessUnderFolder = folder.write("my_mod/bonus_.txt", "Points: 5\n");
    const ToolRun stillBad = runLevelTool("check " + namelessUnderFolder);
    EXPECT_EQ(stillBad.status, 1) << stillBad.out;
    EXPECT_TRUE(has(stillBad.out, "the file name gives no bonus name")) << stillBad.out;
}

TEST(LevelTool, ChecksSoundSetsAgainstTheSoundsBesideThem) {
    TempFolder folder;
    folder.write("step1.wav", "RIFF");
    const std::string steps = folder.write("footsteps.cfg", "early.wav\n[ground]\nstep 1.wav\n");
    const ToolRun run = runLevelTool("check " + steps);
    EXPECT_EQ(run.status, 0) << run.out;
    for (const char* line : {"set (none) early.wav\n", "set ground step1.wav\n", "footsteps.cfg:1: no sound early.wav"})
        EXPECT_TRUE(has(run.out, line)) << line << run.out;
    EXPECT_FALSE(has(run.out, "no sound step1.wav")) << run.out;

    // The game plays no sound from outside the sounds folder, whatever is there.
    folder.write("outside.wav", "RIFF");
    const std::string climbing = folder.write("sounds/harm.cfg", "[std]\nstep1.wav\n../outside.wav\n");
    const ToolRun refused = runLevelTool("check " + climbing);
    EXPECT_TRUE(has(refused.out, "harm.cfg:3: sound ../outside.wav leaves the sounds folder")) << refused.out;

    const std::string empty = folder.write("harm.cfg", "[std]\n");
    const ToolRun none = runLevelTool("check " + empty);
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_TRUE(has(none.out, "harm.cfg:0: no sounds")) << none.out;
}

}  // namespace
