// The mission scripts' reader: what each line becomes, the order of play, and the lines it
// refuses with their file and line number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MissionScript.h"

namespace MissionRun {
namespace {

// The events are written out of tick order on purpose: 8 before 4 in the first play, and 4 before
// 0 after the retry. Two lines at tick 4 and others at 12 and 20 show that equal ticks keep their
// written order.
TEST(MissionScript, ReadsEveryEventAndOrdersEachPlayByTick) {
    const std::string text =
        "# a comment, then a blank line\n"
        "\n"
        "8 expect time 0.05\n"
        "4 key down Space\n"
        "4 button up right\n"
        "12 motion 160 -3\n"
        "12 aim g1\n"
        "16 expect banner QTE OnTime\n"
        "20 option showAvatar 0\n"
        "20 picture reload-bar\n"
        "900 retry\n"
        "4 expect damage 1\n"
        "0 expect state 1\n";
    Script script;
    std::string error;
    // An assertion that ends the test, since the checks below index into script.lines.
    ASSERT_TRUE(parseScript(text, "s.txt", script, error)) << error;
    std::vector<std::string> order;
    // Each record becomes "TICK NAME". Motion and retry set no name, so theirs end in the space:
    // "12 " and "900 ".
    for (const ScriptLine& line : script.lines) order.push_back(std::to_string(line.tick) + " " + line.name);
    // A retry starts the count again: the lines after it keep their place behind it.
    EXPECT_EQ(order, (std::vector<std::string>{"4 Space", "4 right", "8 time", "12 ", "12 g1", "16 banner", "20 showAvatar",
                                               "20 reload-bar", "900 ",
                                               "0 state", "4 damage"}));
    // The indexes from here on are places in the sorted order, not in the text: the key event is
    // the text's second event but comes first.
    const ScriptLine& key = script.lines[0];
    EXPECT_EQ(key.action, Action::Key);
    EXPECT_TRUE(key.down);
    EXPECT_EQ(script.lines[1].action, Action::Button);
    EXPECT_FALSE(script.lines[1].down);
    EXPECT_EQ(script.lines[3].action, Action::Motion);
    EXPECT_EQ(script.lines[3].x, 160);
    EXPECT_EQ(script.lines[3].y, -3);
    EXPECT_EQ(script.lines[5].value, "QTE OnTime");
    // The banner check is the eighth line of the text, counting the comment and the blank line,
    // and sorting does not change that number.
    EXPECT_EQ(script.lines[5].lineNumber, 8);
    EXPECT_EQ(script.lines[6].action, Action::Option);
    EXPECT_EQ(script.lines[6].x, 0);
    EXPECT_EQ(script.lines[7].action, Action::Picture);
    EXPECT_EQ(script.lines[8].action, Action::Retry);
}

// `name` becomes the last part of the test's name, so it must be unique and hold no spaces or
// punctuation such as "-". `why` is the message without its file and line prefix.
struct BadLine {
    const char* name;
    const char* line;
    const char* why;
};

class MissionScriptRefuses : public testing::TestWithParam<BadLine> {};

// A valid line goes before the bad one, so the expected prefix "bad.txt:2: " shows that the count
// moves on past accepted lines.
TEST_P(MissionScriptRefuses, NamingTheFileAndLine) {
    Script script;
    std::string error;
    EXPECT_FALSE(parseScript(std::string("0 expect state 1\n") + GetParam().line + "\n", "bad.txt", script, error));
    EXPECT_EQ(error, std::string("bad.txt:2: ") + GetParam().why);
}

// The cases reach different checks: "4x" fails in parseInt, while "-4" parses and is refused for
// its sign with the same message; 6 leaves 2 when divided by 4. "down middle" passes the up or
// down check and fails on the button's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissionScriptRefuses,
    testing::Values(BadLine{"TickNotANumber", "4x key down A", "the tick is not a number"},
                    BadLine{"NegativeTick", "-4 key down A", "the tick is not a number"},
                    BadLine{"TickBetweenPolls", "6 key down A", "the tick is not a multiple of 4"},
                    BadLine{"UnknownEvent", "4 jump", "unknown event \"jump\""},
                    BadLine{"KeyWithoutName", "4 key down", "expected: key down|up NAME"},
                    BadLine{"MiddleButton", "4 button down middle", "expected: button down|up left|right"},
                    BadLine{"MotionNotNumbers", "4 motion 1 y", "expected: motion X Y"},
                    BadLine{"ExpectWithoutValue", "4 expect time", "expected: expect WHAT VALUE"},
                    BadLine{"RetryWithArgument", "4 retry now", "retry takes nothing"},
                    BadLine{"UnknownOption", "4 option blood 0", "expected: option subtitles|showAvatar 0|1"},
                    BadLine{"OptionNotAFlag", "4 option subtitles 2", "expected: option subtitles|showAvatar 0|1"},
                    // The name becomes part of a file name.
                    BadLine{"PictureNameWithAPath", "4 picture ../x",
                            "expected: picture NAME (lower-case letters, digits and -)"}),
    [](const testing::TestParamInfo<BadLine>& info) { return info.param.name; });

// The message has no line number, because readScript gives up before parseScript is called.
TEST(MissionScript, AMissingFileIsReported) {
    Script script;
    std::string error;
    EXPECT_FALSE(readScript("/nonexistent/mission.txt", script, error));
    EXPECT_EQ(error, "/nonexistent/mission.txt: cannot be read");
}

}  // namespace
}  // namespace MissionRun
