// The flow scripts' reader: steps with their limits, includes and mission files relative to
// the script, and the lines it refuses with their file and line number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FlowScript.h"

namespace MissionRun {
namespace {

// Gives each test a real folder on disk, since the reader takes a path and resolves includes and
// mission files against it. The folder carries the running test's name, so two tests of this
// fixture do not write over each other's files.
class FlowScriptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::path(testing::TempDir()) /
                  ("flow-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that ended before its TearDown leaves its folder behind; it goes first, so that a
        // stale file cannot satisfy an include.
        std::filesystem::remove_all(folder_);
        // Makes folder_ as well as sub, which write() needs: an ofstream creates files but no
        // folders.
        std::filesystem::create_directories(folder_ / "sub");
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail a test that has passed.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // Writes over a file of the same name and returns the full path, the one the reader is given
    // and its messages begin with.
    std::string write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = folder_ / name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the reader opens the file.
        std::ofstream(path) << text;
        return path.string();
    }
    std::filesystem::path folder_;
};

TEST_F(FlowScriptFiles, ReadsStepsIncludesAndMissionsRelativeToTheScript) {
    // These four steps take the place of the include line, so they come out as steps 0 to 3.
    write("sub/sign-in.txt", "wait screen SignInModul\nclick BTN_NEW\ntype Ann Lee\nkey Return\n");
    // The ticks 0 and 8 lie on either side of the "through 7" used below.
    write("sub/play.txt", "0 expect state 1\n8 key down Space\n");
    // The comment and the blank line yield no step. The two spaces after LABEL_TimeP1 stay in the
    // step's text but are not part of its value, while the space inside "0:59 s" is kept.
    const std::string path = write("flow.txt",
                                   "# comment\n\ninclude sub/sign-in.txt\nclick Yes please\ncontinue\n"
                                   "wait state Play 500\nwait shown LABEL_Info\nmission sub/play.txt\n"
                                   "expect screen newMainMenuModul\nexpect profile completed.22 1\n"
                                   "expect placed 1\npicture hall\nexpect hall place 1\nexpect hall score 2600\n"
                                   "expect mission 1\nmission sub/play.txt through 7\nexpect label LABEL_TimeP1  0:59 s\n"
                                   "keep profiles/02.prof\nexpect unchanged profiles/02.prof\nsaves fail read-only\n"
                                   "expect profile name Zoë Åström\nreset\nreset failing\nresize 400 240\ncount\nexpect steady\n"
                                   "clock stop\nclock stop 200\nclock run\nframes late\nframes prompt\nlevel refused\n");
    FlowScript script;
    std::string error;
    ASSERT_TRUE(readFlowScript(path, script, error)) << error;
    std::vector<std::string> seen;
    // One string a step lets a single comparison cover order, text, name, value and limit. Settle
    // ticks and mission lines are not in it, so they are checked by index below.
    for (const FlowStep& step : script.steps) seen.push_back(step.text + "|" + step.name + "|" + step.value + "|" + std::to_string(step.limitTicks));
    // The last number is the limit: 2000 for a click, 3000 for a wait without one of its own, 500
    // where the line gives it, and 0 for steps that have none. The hall checks have 3000 because
    // they wait for the leaderboard.
    const std::vector<std::string> expected = {
        "wait screen SignInModul|SignInModul||3000",
        "click BTN_NEW|BTN_NEW||2000",
        "type Ann Lee||Ann Lee|0",
        "key Return|Return||0",
        "click Yes please|Yes please||2000",
        "continue|||3000",
        "wait state Play 500|Play||500",
        "wait shown LABEL_Info|LABEL_Info||3000",
        "mission sub/play.txt|||0",
        "expect screen newMainMenuModul|newMainMenuModul||0",
        "expect profile completed.22 1|completed.22|1|0",
        "expect placed 1||1|0",
        "picture hall|hall||0",
        "expect hall place 1|place|1|3000",
        "expect hall score 2600|score|2600|3000",
        "expect mission 1||1|0",
        "mission sub/play.txt through 7|||0",
        "expect label LABEL_TimeP1  0:59 s|LABEL_TimeP1|0:59 s|0",
        "keep profiles/02.prof|profiles/02.prof||0",
        "expect unchanged profiles/02.prof|profiles/02.prof||0",
        "saves fail read-only|read-only||0",
        "expect profile name Zoë Åström|name|Zoë Åström|0",
        "reset|||3000",
        "reset failing|failing||3000",
        "resize 400 240|400|240|0",
        "count|||0",
        "expect steady|||0",
        "clock stop|stop||0",
        "clock stop 200|stop||0",
        "clock run|run||0",
        "frames late|late||0",
        "frames prompt|prompt||0",
        "level refused|||0",
    };
    EXPECT_EQ(seen, expected);
    // Step 28 is "clock stop 200": its number goes to the settle ticks, and its limit stays 0.
    // These indices count the included steps, so a step added earlier in the script shifts them.
    EXPECT_EQ(script.steps[28].settleTicks, 200);
    // An ASSERT, because the next line indexes lines[1] and would read past the end of a shorter
    // list.
    ASSERT_EQ(script.steps[8].mission.lines.size(), 2u);
    EXPECT_EQ(script.steps[8].mission.lines[1].name, "Space");
    // With "through 7" the line at tick 8 is dropped and the one at tick 0 stays; step 8 reads the
    // same file without a bound and has both.
    ASSERT_EQ(script.steps[16].mission.lines.size(), 1u);
    EXPECT_EQ(script.steps[16].mission.lines[0].tick, 0);
}

TEST_F(FlowScriptFiles, RefusesBadLinesNamingFileAndLine) {
    // A bad expect line of whatever kind gets this one message, so a new kind of expect changes it
    // here too.
    const char* const kBadExpect =
        "expected: expect screen|state NAME, expect profile WHAT VALUE, expect placed COUNT, expect hall place|score "
        "VALUE, expect mission NUMBER, expect label NAME TEXT, expect unchanged FILE or expect steady";
    const char* const kBadPicture = "expected: picture NAME [TICKS] (a plain file name, the ticks to let the screen settle)";
    // Messages stand without file and line, which the loop adds. Mission numbers start at 1, so 0
    // and 25 are refused, while the profile's record number is refused at 24 already. The keep
    // paths cover a leading slash, an empty part and a "." part; the ".." part is tried with
    // expect unchanged.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"jump", "unknown step \"jump\""},
        {"click", "expected: click NAME"},
        {"key", "expected: key NAME"},
        {"continue now", "continue takes nothing"},
        {"count now", "count takes nothing"},
        {"expect steady heap", kBadExpect},
        {"wait screen", "expected: wait screen|state|shown NAME [TICKS]"},
        {"wait level Level", "expected: wait screen|state|shown NAME [TICKS]"},
        {"wait state Play -5", "the limit is not a number of ticks"},
        {"expect profile completed.24 1", kBadExpect},
        {"expect profile rank 1", kBadExpect},
        {"expect profile slot 0 1", kBadExpect},
        {"expect hall rank 1", kBadExpect},
        {"expect hall place", kBadExpect},
        {"expect mission 0", kBadExpect},
        {"expect mission 25", kBadExpect},
        {"expect label LABEL_KillsP1", kBadExpect},
        {"expect unchanged ../leaderboards.bin", kBadExpect},
        {"keep", "expected: keep FILE (a path in the saved-games folder)"},
        {"keep /etc/passwd", "expected: keep FILE (a path in the saved-games folder)"},
        {"keep profiles//02.prof", "expected: keep FILE (a path in the saved-games folder)"},
        {"keep profiles/./02.prof", "expected: keep FILE (a path in the saved-games folder)"},
        {"saves fail", "expected: saves fail full|read-only"},
        {"saves fail often", "expected: saves fail full|read-only"},
        {"picture ../hall", kBadPicture},
        {"picture hall soon", kBadPicture},
        {"picture hall 10 20", kBadPicture},
        {"mission m.txt until 8", "expected: mission FILE [through TICK]"},
        {"mission m.txt through", "expected: mission FILE [through TICK]"},
        {"include a.txt b.txt", "expected: include FILE"},
        {"reset now", "expected: reset [failing]"},
        {"reset failing twice", "expected: reset [failing]"},
        {"resize 400", "expected: resize WIDTH HEIGHT (pixels)"},
        {"resize 0 240", "expected: resize WIDTH HEIGHT (pixels)"},
        {"resize 400 -240", "expected: resize WIDTH HEIGHT (pixels)"},
        {"clock", "expected: clock stop [TICKS] or clock run"},
        {"clock halt", "expected: clock stop [TICKS] or clock run"},
        {"clock stop soon", "expected: clock stop [TICKS] or clock run"},
        {"clock run 200", "expected: clock stop [TICKS] or clock run"},
        {"frames", "expected: frames late|prompt"},
        {"frames slow", "expected: frames late|prompt"},
        {"frames late prompt", "expected: frames late|prompt"},
        {"level", "expected: level refused"},
        {"level broken", "expected: level refused"},
    };
    for (const auto& c : cases) {
        const std::string path = write("bad.txt", std::string("click BTN_PLAY\n") + c.line + "\n");
        FlowScript script;
        std::string error;
        EXPECT_FALSE(readFlowScript(path, script, error)) << c.line;
        // The whole message is compared. The cases share this source line, so the script line is
        // printed to tell which one failed.
        EXPECT_EQ(error, path + ":2: " + c.message) << c.line;
    }
}

TEST_F(FlowScriptFiles, RefusesMissingFilesAndIncludeCycles) {
    FlowScript script;
    std::string error;
    // No line has been read from a missing file, so its message has the path but no line number.
    const std::string missing = (folder_ / "none.txt").string();
    EXPECT_FALSE(readFlowScript(missing, script, error));
    EXPECT_EQ(error, missing + ": cannot be read");

    // a.txt includes b.txt, which includes a.txt again: the cycle shows only at the second level,
    // and following it would never end.
    write("a.txt", "include b.txt\n");
    write("b.txt", "click X\ninclude a.txt\n");
    EXPECT_FALSE(readFlowScript((folder_ / "a.txt").string(), script, error));
    EXPECT_NE(error.find("a.txt: included from itself"), std::string::npos) << error;

    // The missing mission file is reported while the flow is read, before any step could play.
    const std::string badMission = write("m.txt", "mission sub/none.txt\n");
    EXPECT_FALSE(readFlowScript(badMission, script, error));
    EXPECT_NE(error.find("none.txt: cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace MissionRun
