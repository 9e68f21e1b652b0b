#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/TempFolder.h"
#include "engine/files/WorkingFolder.h"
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

// Scripts in different enemy folders may share a name: a warning names its file by the path
// given, as the fatal error does, not by the file's name alone.
TEST(CombatTool, WarningsNameTheFileAsGiven) {
    const struct {
        const char* file;
        const char* text;
        const char* warning;  // after the path
    } cases[] = {
        {"runner/run.ai", "A(STA)[]\nIDLE|1->WALK\n", ":2: no repeat range [a,b] after the target"},
        {"runner/frames.txt", "#\"IDLE\", 0.00.00, 0.01.00\n#\"WALK\", soon\n", ":2: clip \"WALK\" has no start and end time"},
        {"tanks/tank.cpl", "turret,hull\nstd=aim\n", ": AI list \"std\" names 1 scripts for 2 parts"},
        {"runner/grunt.ss", "1.0[INIT_INDEP,1\n", ":1: INIT_INDEP without its (arguments)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder folder;
        folder.write(c.file, c.text);
        WorkingFolder inFolder(folder.path());
        ASSERT_TRUE(inFolder.entered());
        const ToolRun check = checkFiles(c.file);
        EXPECT_TRUE(has(check.out, "\n" + std::string(c.file) + c.warning)) << check.out;
    }
}

// A level's enemy list is checked as the level load reads it: each type it names from the level
// archive of the data folder above the level's folder, a fatal data error in a type's file or
// AI scripts failing the check at the list's line, as it would stop the game.
TEST(CombatTool, AnEnemyListIsReadWithItsLevelArchive) {
    const std::map<std::string, std::string> archive = {
        {"assets/enemies/grunt.enm", "HP: 10\nPoints: 100\n"},
        {"assets/enemies/nameless.enm", "HP: 3\nPosition Node:\n"},
        {"assets/enemies/talker.enm", "Model: talker.3DN\n"},
        {"assets/ai/talker/std.ai", "START(STA)[]\n_START|1->IDLE|[1,1]|GoTo:\"IDLE\n"},
        {"assets/enemies/hunted.enm", "HP: 4\nBonus: Head\n"},
        {"assets/enemies/greedy.enm", "HP: 4\nBonus: HEADD\n"},
        {"assets/bonuses/bonus_HEAD.txt", "Points: 50\n"},
        {"assets/enemies/shooter.enm", "HP: 4\nModel: shooter.3dn\n"},
        {"assets/enemies/misspelt.enm", "HP: 4\nModel: shootr.3DN\n"},
        {"assets/enemies/garbled.enm", "HP: 4\nModel: garbled.3DN\n"},
        {"assets/enemies/wanderer.enm", "HP: 4\nModel: ../../outside.3DN\n"},
    };
    const struct {
        const char* what;
        const char* list;
        bool archived;  // the run folder holds the archive
        int status;
        std::vector<std::string> lines;
        // The digest the game holds the archive to; null: the packed archive's own.
        const char* gameDigest = nullptr;
    } cases[] = {
        {"good list", "grunt\nMUTED grunt\n", true, 0, {"type grunt hp 10 points 100\ntype grunt hp 10 points 100 muted\n"}},
        {"type without a file", "grunt\nghost\n", true, 0,
         {"_usedEnemis:2: no enemy type \"ghost\": data/ai.zip has no assets/enemies/ghost.enm, and the game reads an "
          "empty type for it"}},
        {"type file the game refuses", "grunt\nnameless\ngrunt\n", true, 1,
         {"_usedEnemis:2: enemy type \"nameless\" stops the game: assets/enemies/nameless.enm:2 of data/ai.zip: Nie "
          "podano nazwy positionNode'a"}},
        {"AI script the game refuses", "talker\n", true, 1,
         {"_usedEnemis:1: enemy type \"talker\" stops the game: assets/ai/talker/std.ai:2 of data/ai.zip: Brakuje "
          "cudzyslowiu"}},
        // The kill of a type awards its bonus by name, found ignoring case.
        {"type bonus without a definition", "hunted\ngreedy\n", true, 0,
         {"_usedEnemis:2: enemy type \"greedy\" names the bonus \"HEADD\", which no file under assets/bonuses/ of "
          "data/ai.zip defines: a kill of it shows no bonus and scores none for it"}},
        // The game asks for the model under data/assets/ of the run folder, its name found ignoring case.
        {"type model the game does not find", "shooter\nmisspelt\n", true, 0,
         {"_usedEnemis:2: enemy type \"misspelt\" names the model \"shootr.3DN\", which the game does not find at "
          "data/assets/shootr.3DN: the type loads without it, with no hit zones, and its enemies cannot be hit"}},
        {"type model the game cannot read", "shooter\ngarbled\n", true, 0,
         {"_usedEnemis:2: enemy type \"garbled\" names the model \"garbled.3DN\", which the game cannot read at "
          "data/assets/garbled.3DN: the type loads without it, with no hit zones, and its enemies cannot be hit"}},
        // The game refuses the path whatever lies where it leads.
        {"type model whose path leaves the data folders", "shooter\nwanderer\n", true, 0,
         {"_usedEnemis:2: enemy type \"wanderer\" names the model \"../../outside.3DN\", whose path leaves the data "
          "folders: the game refuses it: the type loads without it, with no hit zones, and its enemies cannot be hit"}},
        {"no level archive", "grunt\n", false, 1,
         {"_usedEnemis:0: the level archive data/ai.zip is missing: the game loads no level without it"}},
        // An archive packed by hand, or by another build, is one the game refuses whole.
        {"another build's archive", "grunt\n", true, 1,
         {"_usedEnemis:0: the level archive data/ai.zip is not the archive this build's game takes (its digest is ",
          ", the game's 0123456789abcdef0123456789abcdef; the build packs it anew): the game loads no level from it"},
         "0123456789abcdef0123456789abcdef"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder run;
        if (c.archived) {
            BlobWriter writer;
            for (const auto& [name, text] : archive) ASSERT_TRUE(writer.add(name, {text.begin(), text.end()}));
            const std::vector<uint8_t> bytes = writer.build();
            run.write("data/ai.zip", {bytes.begin(), bytes.end()});
            // A model the sample's grunt is built from, and one cut short.
            std::ifstream model(std::string(TOLM_RUN_DIR) + "/data/assets/grunt.3DN", std::ios::binary);
            const std::string modelBytes{std::istreambuf_iterator<char>(model), {}};
            ASSERT_FALSE(modelBytes.empty());
            run.write("data/assets/Shooter.3DN", modelBytes);
            run.write("data/assets/garbled.3DN", modelBytes.substr(0, modelBytes.size() / 2));
            run.write("outside.3DN", modelBytes);
            const Blob packed("ai.zip", bytes, nullptr);
            ASSERT_EQ(::setenv("TOLM_LEVEL_ARCHIVE_DIGEST_FOR_TESTS",
                               c.gameDigest != nullptr ? c.gameDigest : packed.digest().c_str(), 1),
                      0);
        }
        run.write("data/levels/level05/_usedEnemis", c.list);
        WorkingFolder inRun(run.path());
        ASSERT_TRUE(inRun.entered());
        const ToolRun check = checkFiles("data/levels/level05/_usedEnemis");
        EXPECT_EQ(check.status, c.status) << check.out;
        for (const std::string& line : c.lines) EXPECT_TRUE(has(check.out, line)) << line << "\n" << check.out;
        if (c.status == 0) {
            EXPECT_FALSE(has(check.out, "stops the game")) << check.out;
            EXPECT_FALSE(has(check.out, "\"hunted\" names the bonus")) << check.out;
            EXPECT_FALSE(has(check.out, "\"shooter\" names the model")) << check.out;
        }
        ::unsetenv("TOLM_LEVEL_ARCHIVE_DIGEST_FOR_TESTS");
    }
}

// A kill's bonus pop-up shows the bonus's display name, looked up in the language's texts under
// the bonus's name as the archive lists its file (in lower case); the loading screen before a
// mission shows its hints, looked up by the mission's number. The game shows "NULL", or none of
// the mission's hints, and plays on: the check warns, at the line of the type that wins the
// bonus, for each language, and the status stays 0.
TEST(CombatTool, AnEnemyListWarnsOfTextsItsLevelLacks) {
    const std::map<std::string, std::string> archive = {
        {"assets/enemies/grunt.enm", "HP: 10\nBonus: HEAD\n"},
        {"assets/bonuses/bonus_HEAD.txt", "Points: 100\n"},
        {"assets/bonuses/bonus_QTEBONUS.txt", "Points: 100\n"},
    };
    const std::string complete = "\"head BONUS NAME\" \"Head shot\"\n\"qtebonus BONUS NAME\" \"Quick reflexes\"\n"
                                 "\"HINT MISSION_5_1\" \"Watch the roofs.\"\n\"HINT MISSION_2_1\" \"Stay low.\"\n";
    const struct {
        const char* what;
        const char* level;
        std::map<std::string, std::string> texts;  // by language
        std::vector<std::string> warnings;           // after "data/levels/<level>/_usedEnemis:"
    } cases[] = {
        {"every text there", "level05", {{"en", complete}, {"de", complete}}, {}},
        {"keys in upper case, another mission's hint",
         "level05",
         {{"en", "\"HEAD BONUS NAME\" \"Head shot\"\n\"QTEBONUS BONUS NAME\" \"Quick\"\n"
                 "\"HINT MISSION_6_1\" \"Hm\"\n"}},
         {"1: warning: the bonus \"head\" has no display name in data/localisation/en/texts.dat (no key \"head BONUS "
          "NAME\"): its pop-up shows \"NULL\"\n",
          "0: warning: the bonus \"qtebonus\" has no display name in data/localisation/en/texts.dat (no key \"qtebonus "
          "BONUS NAME\"): its pop-up shows \"NULL\"\n",
          "0: warning: the mission of level05 has no hint in data/localisation/en/texts.dat (no key \"HINT "
          "MISSION_5_1\"): its loading screen shows none of its own\n"}},
        {"one language lacks them", "level05", {{"de", "\"Gosc\" \"Gast\"\n"}, {"en", complete}},
         {"1: warning: the bonus \"head\" has no display name in data/localisation/de/texts.dat",
          "0: warning: the bonus \"qtebonus\" has no display name in data/localisation/de/texts.dat",
          "0: warning: the mission of level05 has no hint in data/localisation/de/texts.dat"}},
        // The game numbers the mission of level02 2.
        {"a mission below 10", "level02", {{"en", complete}}, {}},
    };
    BlobWriter writer;
    for (const auto& [name, text] : archive) ASSERT_TRUE(writer.add(name, {text.begin(), text.end()}));
    const std::vector<uint8_t> bytes = writer.build();
    ASSERT_EQ(::setenv("TOLM_LEVEL_ARCHIVE_DIGEST_FOR_TESTS", Blob("ai.zip", bytes, nullptr).digest().c_str(), 1), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder run;
        run.write("data/ai.zip", {bytes.begin(), bytes.end()});
        for (const auto& [language, text] : c.texts) run.write("data/localisation/" + language + "/texts.dat", text);
        const std::string list = "data/levels/" + std::string(c.level) + "/_usedEnemis";
        run.write(list, "grunt\ngrunt\n");
        WorkingFolder inRun(run.path());
        ASSERT_TRUE(inRun.entered());
        const ToolRun check = checkFiles(list);
        EXPECT_EQ(check.status, 0) << check.out;
        for (const std::string& warning : c.warnings)
            EXPECT_TRUE(has(check.out, "\n" + list + ":" + warning)) << warning << "\n" << check.out;
        const auto warned = [&](const std::string& text) {
            size_t count = 0;
            for (size_t at = check.out.find(text); at != std::string::npos; at = check.out.find(text, at + 1)) ++count;
            return count;
        };
        EXPECT_EQ(warned(": warning: "), c.warnings.size()) << check.out;
    }
    ::unsetenv("TOLM_LEVEL_ARCHIVE_DIGEST_FOR_TESTS");
}

}  // namespace
