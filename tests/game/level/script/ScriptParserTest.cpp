// How the script reader takes lines apart: keyword search, comments, blocks, times, tokens,
// stage keys, the order of the list and every message it reports.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "game/level/script/ScriptParser.h"
#include "game/level/script/ScriptText.h"
#include "game/level/script/ScriptFakes.h"

namespace {

using Level::LevelScriptEvent;
using LevelTest::Parsed;

// One script and what must come of it. The name is also the suffix of the generated test, so it
// has to be unique and made of letters and digits.
struct LineCase {
    const char* name;
    std::vector<std::string> lines;
    std::function<void(const Parsed&)> check;
};

// googletest finds this by argument lookup when it prints a parameter; without it a failing case
// would be shown as the raw bytes of the struct.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

// Expects exactly one event and returns it. EXPECT_EQ does not stop the test, so an empty list
// yields a static blank event, and the checks that follow fail on its values instead of reading
// past the vector. The reference points into the list and lasts as long as that does.
const LevelScriptEvent& only(const Parsed& p) {
    EXPECT_EQ(p.events.size(), 1u);
    static const LevelScriptEvent none;
    return p.events.empty() ? none : p.events[0];
}

class ScriptLines : public testing::TestWithParam<LineCase> {};

// Each case parses into its own Parsed, so neither events nor recorded names reach the next case.
TEST_P(ScriptLines, ReadAsTheGameReadsThem) {
    Parsed p;
    LevelTest::parse(p, GetParam().lines);
    GetParam().check(p);
}

const LineCase kLineCases[] = {
    {"KeywordInsideANameWinsByTableOrder", {"00.05.00 PLAY_SOUND(door_END_LEVEL.wav)"},
     [](const Parsed& p) {
         // The line holds two keywords, PLAY_SOUND and, inside the file name, END_LEVEL. The one
         // further right wins, so position in the line does not decide, and the sound's name is
         // not recorded either.
         const LevelScriptEvent& e = only(p);
         EXPECT_EQ(e.type, Level::kEventEndLevel);
         EXPECT_EQ(e.end.delay, 0.0f);
         EXPECT_TRUE(p.names.sounds.empty());
     }},
    {"UnhideHudIsNotHideHud", {"00.00.00 UNHIDE_HUD", "00.00.00 HIDE_HUD"},
     [](const Parsed& p) {
         // UNHIDE_HUD contains HIDE_HUD, so a search that tried the shorter word first would give
         // both lines flag 0. Both stand at time 0 and therefore stay in file order.
         ASSERT_EQ(p.events.size(), 2u);
         EXPECT_EQ(p.events[0].flag.flag, 1);
         EXPECT_EQ(p.events[1].flag.flag, 0);
     }},
    {"StopEndLevelTimeoutCancels", {"00.00.00 STOP_END_LEVEL_TIMEOUT"},
     [](const Parsed& p) { EXPECT_EQ(only(p).end.delay, -1.0f); }},
    {"KeywordInACommentIsCut", {"00.01.00 CHECK_POINT // STAGE(5)"},
     [](const Parsed& p) {
         // The comment goes before the keyword search, so its STAGE makes no event and no message.
         EXPECT_EQ(only(p).type, Level::kEventCheckPoint);
         EXPECT_TRUE(p.problems.empty());
     }},
    {"AltDigitOpensBlock", {"{ALT2", "00.00.00 CHECK_POINT"}, [](const Parsed& p) { EXPECT_EQ(only(p).block, 2); }},
    {"AltWithBlankKeepsBlock", {"{ALT3", "}", "{ALT 2", "00.00.00 CHECK_POINT"},
     [](const Parsed& p) { EXPECT_EQ(only(p).block, 0); }},
    {"SecondAltReplacesBlock", {"{ALT2", "{ALT3", "00.00.00 CHECK_POINT"},
     [](const Parsed& p) { EXPECT_EQ(only(p).block, 3); }},
    {"CloseReturnsToZeroAndIgnoresKeyword", {"{ALT2", "} END_LEVEL", "00.00.00 CHECK_POINT"},
     [](const Parsed& p) {
         // The closing line is used up by its bracket: the END_LEVEL behind it makes no event,
         // which only() checks by expecting a single one.
         EXPECT_EQ(only(p).type, Level::kEventCheckPoint);
         EXPECT_EQ(only(p).block, 0);
     }},
    {"BlockAbove127IsKept", {"{ALT200", "00.00.00 CHECK_POINT"}, [](const Parsed& p) { EXPECT_EQ(only(p).block, 200); }},
    {"MinutesSecondsHundredths", {"01.20.50 CHECK_POINT"}, [](const Parsed& p) { EXPECT_FLOAT_EQ(only(p).time, 80.5f); }},
    {"OneDigitFields", {"1.2.3 CHECK_POINT"}, [](const Parsed& p) { EXPECT_FLOAT_EQ(only(p).time, 62.03f); }},
    {"ThreeDigitMinutesStopAfterTwo", {"00.07.25 CHECK_POINT", "123.00.00 CHECK_POINT"},
     [](const Parsed& p) {
         // Reading 123.00.00 takes the minutes 12 and stops at the 3, where a dot is due. Seconds
         // and hundredths keep the 7 and 25 of the line before, which gives 720 + 7.25 = 727.25
         // and sorts this event second.
         ASSERT_EQ(p.events.size(), 2u);
         EXPECT_FLOAT_EQ(p.events[1].time, 12 * 60 + 7.25f);
     }},
    {"NoBracketsMakeTheLineOneToken", {"00.00.00 CHANGE_CAMERA"},
     [](const Parsed& p) { EXPECT_STREQ(only(p).name.name, "00.00.00CHANGE_CAMERA"); }},
    {"UnreadTimeStartsAtZero", {"CHECK_POINT"}, [](const Parsed& p) { EXPECT_EQ(only(p).time, 0.0f); }},
    {"UnreadTimeKeepsLastLine", {"00.09.00 CHECK_POINT", "END_LEVEL"},
     [](const Parsed& p) {
         // A line without a time takes over the last one read, here 9 seconds, and so sorts behind
         // the line it follows.
         ASSERT_EQ(p.events.size(), 2u);
         EXPECT_FLOAT_EQ(p.events[1].time, 9.0f);
     }},
    {"BlanksInsideTokensVanish", {"00.00.00 PLAY_SOUND(my sound.wav)"},
     [](const Parsed& p) {
         // The name is recorded in the same form as the event carries it, blanks removed, so the
         // two can be matched.
         EXPECT_STREQ(only(p).sound.sound, "mysound.wav");
         EXPECT_EQ(p.names.sounds.count("mysound.wav"), 1u);
     }},
    {"FilmTextCommaShiftsNumbers", {"00.00.00 FILM_TEXT(\"Hello, world\", 40, 3000)"},
     [](const Parsed& p) {
         // The text is taken from between the quotes with its comma and blank, but the numbers
         // come from tokens split at every comma. The comma in the text makes one token more: the
         // interval reads the word world as 0, the delay gets 40, and 3000 is left over.
         const LevelScriptEvent& e = only(p);
         EXPECT_STREQ(e.filmText.text, "Hello, world");
         EXPECT_EQ(e.filmText.charIntervalMs, 0);  // a1 is the text's second half
         EXPECT_EQ(e.filmText.fadeDelayMs, 40);
     }},
    {"FilmTextWithoutItsClosingQuote", {"00.00.00 FILM_TEXT(\"Hello, 40, 3000)"},
     [](const Parsed& p) {
         // With no second quote the text is empty, yet the event is still made. The one comma
         // after Hello is a real separator here, so 40 and 3000 land in their own fields.
         const LevelScriptEvent& e = only(p);
         EXPECT_STREQ(e.filmText.text, "");
         EXPECT_EQ(e.filmText.charIntervalMs, 40);
         EXPECT_EQ(e.filmText.fadeDelayMs, 3000);
         ASSERT_EQ(p.problems.size(), 1u);
         EXPECT_EQ(p.problems[0], "Linia 1: text without its closing quote: 00.00.00 FILM_TEXT(\"Hello, 40, 3000)");
     }},
    {"StageKeysCountEveryForm",
     {"00.01.00 MULTI_STAGE(5, 1, a, b, c)", "00.02.00 TIME_STAGE(00.30.00, 0, 5)", "00.03.00 STAGE(5)",
      "00.04.00 STAGE_COVER(5, 1, CoverL, 00.01.00)", "00.05.00 STAGE_CROSS_COVER(5, 1, a, b, c)"},
     [](const Parsed& p) {
         // The five commands share one counter, so the keys run 0 to 4 in the order of the lines.
         // The stage with a bad end time uses up its key too.
         ASSERT_EQ(p.events.size(), 5u);
         for (int i = 0; i < 5; ++i) EXPECT_EQ(p.events[static_cast<std::size_t>(i)].stage.key, i);
         ASSERT_EQ(p.problems.size(), 1u);
         EXPECT_EQ(p.problems[0],
                   "Linia 4: czas konca stagu nie moze byc przed jego poczatkiem: 00.04.00 STAGE_COVER(5, 1, CoverL, 00.01.00)");
         // An end at 1 second for a stage that starts at 4 is reported but kept as written; the
         // event is not dropped.
         EXPECT_FLOAT_EQ(p.events[3].stage.endTime, 1.0f);
     }},
    {"StageEndAtItsOwnTimeIsAccepted", {"00.04.00 STAGE(5, 1, 00.04.00)"},
     [](const Parsed& p) {
         // Start and end are both 4 seconds: an end has to lie before the start to be reported.
         EXPECT_FLOAT_EQ(only(p).stage.endTime, 4.0f);
         EXPECT_TRUE(p.problems.empty());
     }},
    {"TimeStageSixTokensIgnoresA5", {"00.00.00 TIME_STAGE(00.30.00, 1, 5, 2, CamA, CamB)"},
     [](const Parsed& p) {
         // With six tokens the fifth fills the first cover camera and the sixth, CamB, goes
         // unused. An end time of -1 stands for none given.
         const Level::StagePayload& s = only(p).stage;
         EXPECT_STREQ(s.coverCamera[0], "CamA");
         EXPECT_STREQ(s.coverCamera[1], "");
         EXPECT_EQ(s.countdownDeathCamera, 1);
         EXPECT_FLOAT_EQ(s.speed, 2.0f);
         EXPECT_EQ(s.endTime, -1.0f);
     }},
    {"TimeStageTwelveTokensReadsEnd",
     {"00.00.00 TIME_STAGE(00.30.00, 0, 5, 1, A, NULL, C, SHOOTING_ON, Over, 3, 00.40.00, x)"},
     [](const Parsed& p) {
         // The longer form reads three cameras, and the word NULL becomes an empty name. The first
         // token, 30 seconds, is the countdown and the eleventh, 40 seconds, the end of the stage;
         // they are separate fields.
         const Level::StagePayload& s = only(p).stage;
         EXPECT_FLOAT_EQ(s.endTime, 40.0f);
         EXPECT_STREQ(s.coverCamera[1], "");
         EXPECT_STREQ(s.coverCamera[2], "C");
         EXPECT_EQ(s.weaponsUpInCover, 1);
         EXPECT_STREQ(s.cameraOverride, "Over");
         EXPECT_EQ(s.hold, 3);
         EXPECT_FLOAT_EQ(s.countdownTime, 30.0f);
     }},
    {"EqualTimesKeepFileOrder", {"00.02.00 CHECK_POINT", "00.01.00 END_LEVEL", "00.01.00 HIDE_HUD"},
     [](const Parsed& p) {
         // The list is sorted by time, so the first line of the file ends up last. The two events
         // at 1 second keep the order they were written in.
         ASSERT_EQ(p.events.size(), 3u);
         EXPECT_EQ(p.events[0].type, Level::kEventEndLevel);
         EXPECT_EQ(p.events[1].type, Level::kEventHud);
         EXPECT_EQ(p.events[2].type, Level::kEventCheckPoint);
     }},
    {"InvalidBlockDeclaration", {"{WIMOTE_ONLY}"},
     [](const Parsed& p) {
         // An opening bracket that is not followed by a block number form is reported with its
         // line and makes no event.
         ASSERT_EQ(p.problems.size(), 1u);
         EXPECT_EQ(p.problems[0], "Linia 1: nieprawidlowa deklaracja bloku: {WIMOTE_ONLY}");
     }},
    {"UnrecognisedLine", {"", "   ", "00.00.00 ON_CAMERA_EFFECT(x) // note"},
     [](const Parsed& p) {
         // Blank lines pass without a message. The unknown command is quoted as it stands after
         // the comment is cut, so the blank before the slashes is still at the end of the text.
         EXPECT_TRUE(p.events.empty());
         ASSERT_EQ(p.problems.size(), 1u);
         EXPECT_EQ(p.problems[0], "Nierozpoznana komenda w linii : 00.00.00 ON_CAMERA_EFFECT(x) ");
     }},
    {"FootstepsWithoutGroundReadsOn", {"00.00.00 FOOTSTEPS_SND()", "00.35.00 END_LEVEL"},
     [](const Parsed& p) {
         // The missing ground name drops this line alone; reading goes on and the END_LEVEL after
         // it arrives.
         EXPECT_EQ(only(p).type, Level::kEventEndLevel);
         ASSERT_EQ(p.problems.size(), 1u);
         EXPECT_EQ(p.problems[0], "Nie podano nazwy podloza w linii : 00.00.00 FOOTSTEPS_SND()");
     }},
    {"HarmSoundWithoutTypeStillAnEvent", {"00.00.00 HARM_SND()"},
     [](const Parsed& p) {
         // Unlike footsteps without a ground, this line is reported and still makes its event,
         // with an empty name and a volume of 1.
         EXPECT_STREQ(only(p).ground.name, "");
         EXPECT_EQ(only(p).ground.volume, 1.0f);
         ASSERT_EQ(p.problems.size(), 1u);
         EXPECT_EQ(p.problems[0], "Nie podano typu obrazen w linii : 00.00.00 HARM_SND()");
     }},
    {"TooFewTokensSkipsTheLine", {"00.00.00 SET_FOG(1, 2)", "00.00.00 CHANGE_CAMERA()"},
     [](const Parsed& p) {
         // Too few arguments drop the line whole, so no event is left half filled.
         EXPECT_TRUE(p.events.empty());
         ASSERT_EQ(p.problems.size(), 2u);
         EXPECT_EQ(p.problems[0], "Linia 1: SET_FOG needs 5 arguments: 00.00.00 SET_FOG(1, 2)");
         EXPECT_EQ(p.problems[1], "Linia 2: CHANGE_CAMERA needs 1 arguments: 00.00.00 CHANGE_CAMERA()");
     }},
    {"TimelineModeNeedsTwoTokens", {"00.00.00 TIMELINE_MODE(3)", "00.00.00 TIMELINE_MODE(3, 00.10.00, 1)"},
     [](const Parsed& p) {
         // One argument and three are both refused: this command takes exactly two.
         EXPECT_TRUE(p.events.empty());
         EXPECT_EQ(p.problems.size(), 2u);
     }},
    {"LongNameIsCutAndReported", {"00.00.00 LAYERS_OFF(" + std::string(100, 'x') + ")"},
     [](const Parsed& p) {
         // Of the 100 letters 74 remain, and the event is made with the shortened name. The rfind
         // at position 0 below tests just the start of the message.
         EXPECT_EQ(std::string(only(p).layers.name), std::string(74, 'x'));
         ASSERT_EQ(p.problems.size(), 1u);
         EXPECT_EQ(p.problems[0].rfind("Linia 1: name longer than 74 characters cut: ", 0), 0u);
     }},
    {"PathsLeavingTheDataRootsAreRefused",
     {"00.00.00 PLAY_SOUND(../../etc/passwd)", "00.00.00 CHANGE_MUSIC(../abs.ogg, 1, 1)",
      "00.00.00 POST_PROCESS(../x.png)", "00.00.00 SET_SCEN_PARAMS(a, ../b, c)"},
     [](const Parsed& p) {
         // A refused path leaves no trace but its message: no event, no recorded sound, and no
         // track or vignette in the hooks. SET_SCEN_PARAMS shows that a later argument is checked
         // as well as the first.
         EXPECT_TRUE(p.events.empty());
         EXPECT_TRUE(p.names.sounds.empty());
         EXPECT_TRUE(p.hooks.tracks.empty());
         EXPECT_TRUE(p.hooks.vignettes.empty());
         ASSERT_EQ(p.problems.size(), 4u);
         EXPECT_EQ(p.problems[0], "Linia 1: refused path \"../../etc/passwd\": 00.00.00 PLAY_SOUND(../../etc/passwd)");
     }},
    {"NotANumberIsZero", {"00.00.00 STAGE_CROSS_COVER(x, 1, a, b, c, SHOOTING_ON, o, many)"},
     [](const Parsed& p) {
         // Text that is no number at all reads as 0 and the line keeps its event, in contrast to
         // nan or inf, which most commands refuse.
         EXPECT_EQ(only(p).stage.hold, 0);
         EXPECT_EQ(only(p).stage.stageTimeMs, 0.0f);
     }},
    {"HugeDurationsSaturate", {"00.00.00 WULKAN(s, n, 1e30)"},
     [](const Parsed& p) { EXPECT_EQ(only(p).particles.durationMs, INT32_MAX); }},
    // strtod reads "nan" and "inf", and a value past the float range becomes an infinity: such a
    // number is reported and its line makes no event, whichever command reads it, but for a
    // stage or a spawn, which the level needs and which make such numbers safe where used.
    {"NumbersThatAreNotFiniteDropTheirLine",
     {"00.00.00 BURST(smoke, n, nan, 1)", "00.00.00 WULKAN(smoke, n, 2, 1, 1, 1, 1, 1, 1, inf)",
      "00.00.00 PLAY_SOUND(a.wav, nan)", "00.00.00 SET_AI_DIST(inf)", "00.00.00 SPLASH_DMG(n, 1e39)",
      "00.00.00 STAGE(-inf)", "00.00.00 SPAWN_ONE(g, 1, nan)", "00.00.00 FOOTSTEPS_SND(mud, nan)",
      "00.00.00 PARTICLE_INTENSITY(nan)", "00.00.00 LOOP_3D_SOUND(a.wav, n, inf)",
      "00.00.00 BURST(smoke, n, 2, 1e38)"},
     [](const Parsed& p) {
         // Of the eleven lines eight are dropped. The stage and the spawn stay although their
         // numbers are reported, and the last burst is in order, so there are 3 events and 8 + 2 =
         // 10 messages.
         ASSERT_EQ(p.events.size(), 3u);
         EXPECT_EQ(p.events[0].type, Level::kEventStage);
         EXPECT_EQ(p.events[1].type, Level::kEventSpawn);
         const LevelScriptEvent& e = p.events[2];
         EXPECT_EQ(e.particles.factor[4], 2.0f);
         // 1e38 still fits a float, whose largest value is about 3.4e38; 1e39 in the splash line
         // does not.
         EXPECT_EQ(e.particles.factor[5], 1e38f);
         ASSERT_EQ(p.problems.size(), 10u);
         EXPECT_EQ(p.problems[0], "Linia 1: number \"nan\" is not finite: 00.00.00 BURST(smoke, n, nan, 1)");
         EXPECT_EQ(p.problems[4], "Linia 5: number \"1e39\" is not finite: 00.00.00 SPLASH_DMG(n, 1e39)");
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScriptLines, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ScriptTokens, SplitLikeTheGame) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
        std::vector<std::string> words;
    };
    // Arguments come from the first pair of brackets, or from the whole line if it has none; an
    // unclosed bracket runs to the end of the line. Empty tokens are dropped. Both splitters break
    // at commas, but blanks vanish inside an argument while they separate words: "a b" is one
    // argument, ab, and two words.
    const Case cases[] = {
        {"X(a b, c)", {"ab", "c"}, {"a", "b", "c"}},
        {"X(a,,b)", {"a", "b"}, {"a", "b"}},
        {"X()", {}, {}},
        {"no brackets, here", {"nobrackets", "here"}, {"no", "brackets", "here"}},
        {"X(open, end", {"open", "end"}, {"open", "end"}},
        {"X(a) tail, (b)", {"a"}, {"a"}},
    };
    for (const Case& c : cases) {
        // The stale entry shows that the splitter empties the list it is given instead of adding
        // to it.
        std::vector<std::string> args{"stale"};
        Level::splitScriptArgs(args, c.line);
        EXPECT_EQ(args, c.args) << c.line;
        std::vector<std::string> words{"stale"};
        Level::splitScriptWords(c.line, words);
        EXPECT_EQ(words, c.words) << c.line;
    }
}

TEST(ScriptOrder, LongListsKeepEqualTimesInFileOrder) {
    std::vector<std::string> lines;
    // The seconds run 0, 1, 2 over and over, so each time is shared by 33 or 34 events. A list
    // this long matters: common library sorts handle short ranges by insertion, which keeps equal
    // elements in order even where the sort itself promises nothing.
    for (int i = 0; i < 100; ++i) lines.push_back("00.0" + std::to_string(i % 3) + ".00 SPAWN_ONE(s" + std::to_string(i) + ", 1)");
    Parsed p;
    LevelTest::parse(p, lines);
    ASSERT_EQ(p.events.size(), 100u);
    for (std::size_t i = 1; i < p.events.size(); ++i) {
        ASSERT_LE(p.events[i - 1].time, p.events[i].time);
        if (p.events[i - 1].time == p.events[i].time) {
            // The + 1 steps over the letter s, so stoi reads the line's index, which must rise
            // among events of equal time.
            EXPECT_LT(std::stoi(p.events[i - 1].spawn.name + 1), std::stoi(p.events[i].spawn.name + 1));
        }
    }
}

// A second parse adds to the events already there and sorts old and new together, so an index or
// pointer into the list does not hold across calls.
TEST(ScriptOrder, AppendsToTheListAndSortsItWhole) {
    Parsed p;
    LevelTest::parse(p, {"00.05.00 CHECK_POINT"});
    LevelTest::parse(p, {"00.01.00 END_LEVEL"});
    ASSERT_EQ(p.events.size(), 2u);
    EXPECT_EQ(p.events[0].type, Level::kEventEndLevel);
}

TEST(ScriptEntry, ReadsTheArchiveEntryAndReportsAMissingOne) {
    BlobWriter writer;
    const std::string script = "00.00.00 CHECK_POINT\n00.01.00 END_LEVEL\n";
    // The entry is stored without the leading data/ that the path passed to parseScriptEntry has;
    // the lookup has to bridge the two.
    ASSERT_TRUE(writer.add("levels/level23/level23_00.ls", std::vector<uint8_t>(script.begin(), script.end())));
    const Blob archive("ai.zip", writer.build(), nullptr);
    LevelTest::FakeScriptHooks hooks;
    Level::ScriptNames names;
    std::vector<LevelScriptEvent> events;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Level::parseScriptEntry(archive, "data/levels/level23/level23_00.ls", hooks, names, events));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(Level::parseScriptEntry(archive, "data/levels/level24/level24_00.ls", hooks, names, events));
    // A missing entry returns false and leaves the events read before as they were.
    EXPECT_EQ(events.size(), 2u);
}

// The heading comes once, then one problem to a line. An empty list prints nothing, not even its
// heading, so y.ls does not show up in the output.
TEST(ScriptProblems, PrintedUnderTheScriptPath) {
    testing::internal::CaptureStdout();
    Level::printScriptProblems("data/x.ls", {"one", "two"});
    Level::printScriptProblems("data/y.ls", {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Blad w skrypcie data/x.ls:\none\ntwo\n");
}

}  // namespace
