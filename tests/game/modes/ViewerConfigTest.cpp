/*
 * Checks how lines of text become a viewer configuration and a list of preload paths, with the
 * lines given in memory. The level number comes from the second line and the start time from the
 * fourth. Seven switches follow from the sixth line on, each tied to its own line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "game/modes/PreloadScreens.h"
#include "game/modes/ViewerConfig.h"

namespace {

// The level and time are what parsing yields even where valid is false: 25 is still reported as
// 25, and validLevel() alone refuses it.
struct ConfigCase {
    const char* name;
    std::vector<Tolm::WString> lines;
    int level;
    float time;
    bool valid;
};

// Takes head by value, so the caller's lines stay unchanged and can be reused.
std::vector<Tolm::WString> withSwitches(std::vector<Tolm::WString> head, std::vector<Tolm::WString> switches) {
    head.insert(head.end(), switches.begin(), switches.end());
    return head;
}

TEST(ViewerConfig, ReadsTheLevelAndTimeWithBlanksRemoved) {
    // Blanks go first, so " 2 3 " reads as 23. Reading then stops at the first character that
    // can't continue the number: "7x" gives 7. Text without digits, or a number too large for an
    // int, gives 0, which is outside the valid 1 to 24.
    const std::vector<ConfigCase> cases = {
        {"plain", {u"Level", u"23", u"Time", u"12.5"}, 23, 12.5f, true},
        {"blanks inside", {u"", u" 2 3 ", u"", u"\t1 .5"}, 23, 1.5f, true},
        {"first and last", {u"", u"1"}, 1, 0.0f, true},
        {"last", {u"", u"24"}, 24, 0.0f, true},
        {"past the lists", {u"", u"25"}, 25, 0.0f, false},
        {"zero", {u"", u"0"}, 0, 0.0f, false},
        {"negative", {u"", u"-3"}, -3, 0.0f, false},
        {"text", {u"", u"level"}, 0, 0.0f, false},
        {"digits then text", {u"", u"7x", u"", u"3s"}, 7, 3.0f, true},
        {"too large for an int", {u"", u"99999999999999999999"}, 0, 0.0f, false},
        {"beyond ASCII ends the number", {u"", u"1\u01312"}, 1, 0.0f, true},
        {"one line", {u"23"}, 0, 0.0f, false},
        {"empty file", {}, 0, 0.0f, false},
    };
    for (const ConfigCase& c : cases) {
        const ViewerConfig config = parseViewerConfig(c.lines);
        EXPECT_EQ(config.levelNumber, c.level) << c.name;
        EXPECT_FLOAT_EQ(config.startTime, c.time) << c.name;
        EXPECT_EQ(config.validLevel(), c.valid) << c.name;
    }
}

TEST(ViewerConfig, SwitchesAreOnOnlyForTheirExactLine) {
    const std::vector<Tolm::WString> head = {u"", u"23", u"", u"0", u""};
    const ViewerConfig all = parseViewerConfig(withSwitches(
        head, {u"EDIT MODE", u"CURSOR", u"GOOD MODE", u"SCREEN MODE", u"ALL WEAPONS MODE", u"HUD OFF", u"FREE CAM"}));
    EXPECT_TRUE(all.editMode && all.cursor && all.goodMode && all.screenMode && all.allWeaponsMode && all.hudOff &&
                all.freeCam);

    // Case, blanks and the line a text stands on all matter.
    const ViewerConfig none = parseViewerConfig(withSwitches(
        head, {u"edit mode", u"CURSOR ", u"SCREEN MODE", u"GOOD MODE", u"", u"HUD  OFF", u"FREE"}));
    // The near misses in order: lower case, a trailing blank, two texts on each other's lines, an
    // empty line, a doubled blank and a shortened text.
    EXPECT_FALSE(none.editMode || none.cursor || none.goodMode || none.screenMode || none.allWeaponsMode ||
                 none.hudOff || none.freeCam);

    // A file that ends before a switch's line leaves it off.
    const ViewerConfig shortFile = parseViewerConfig(withSwitches(head, {u"EDIT MODE", u"CURSOR"}));
    EXPECT_TRUE(shortFile.editMode && shortFile.cursor);
    // The input has seven lines; goodMode would be read from the eighth and freeCam from the
    // twelfth.
    EXPECT_FALSE(shortFile.goodMode || shortFile.freeCam);
}

TEST(PreloadList, PathsLoseTheirBlanksAndMayNotLeaveTheData) {
    const std::vector<std::string> lines = {"data/assets/grunt.3DN", "   ", "", " data/assets/ run ner.3DN\t",
                                            "../secret.3DN",         "/etc/passwd", "data/../../x.3DN",
                                            "data/assets/rifle.3DN\r"};
    // Three of eight lines remain, in their order. Blanks inside a path go too, as does a trailing
    // carriage return; empty lines, the absolute path and both paths with ".." are dropped.
    const std::vector<std::string> expected = {"data/assets/grunt.3DN", "data/assets/runner.3DN",
                                               "data/assets/rifle.3DN"};
    EXPECT_EQ(preloadListPaths(lines), expected);
}

}  // namespace
