// Scripts written back from their events read as the same events; the sample mission's
// script reads without a problem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/files/LineFiles.h"
#include "game/level/script/ScriptWriter.h"
#include "game/level/script/ScriptFakes.h"

namespace {

// Checks that the script writer and reader agree. Each script file is parsed, written back from
// its events and parsed again, and both event lists and the collected names must match. Separate
// tests pin what the sample mission's script contains and how times are formatted, so that a
// mistake shared by writer and reader still has something to fail against.
std::vector<std::string> readScript(const std::string& path) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, path);
    return lines;
}

class ScriptRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(ScriptRoundTrip, WrittenLinesReadAsTheSameEvents) {
    LevelTest::Parsed first;
    LevelTest::parse(first, readScript(GetParam()));
    EXPECT_TRUE(first.problems.empty()) << (first.problems.empty() ? "" : first.problems[0]);
    // An empty list would let the comparison below pass without comparing anything.
    ASSERT_FALSE(first.events.empty());

    // Events hold asset indexes, so the writer needs a way back to the names, which only the first
    // parse's hooks have.
    const std::vector<std::string> written =
        Level::writeScript(first.events, [&first](int index) { return first.hooks.assetName(index); });
    LevelTest::Parsed second;
    // The second parse numbers its assets from scratch. The indexes match only if the written
    // lines name the assets in the same order as the source did.
    LevelTest::parse(second, written);
    EXPECT_TRUE(second.problems.empty()) << (second.problems.empty() ? "" : second.problems[0]);
    // The loop uses one index for both lists, so their sizes must agree first.
    ASSERT_EQ(second.events.size(), first.events.size());
    for (std::size_t i = 0; i < first.events.size(); ++i)
        EXPECT_TRUE(second.events[i] == first.events[i]) << "event " << i << " written as: "
                                                         << Level::writeScriptLine(first.events[i], [](int) { return std::string(); });
    // These sets live beside the events, so comparing the events alone would miss a name lost in
    // writing.
    EXPECT_EQ(second.names.sounds, first.names.sounds);
    EXPECT_EQ(second.names.particles, first.names.particles);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptRoundTrip,
                         testing::Values(TOLM_SCRIPT_DIR "/every_keyword.ls", TOLM_SCRIPT_DIR "/blocks.ls",
                                         TOLM_CONTENT_DIR "/ai/levels/level23/level23_00.ls"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Builds a test name from the path, because slashes and dots are not
                             // accepted there: every_keyword.ls becomes EveryKeyword, and
                             // level23_00.ls becomes Level2300.
                             const std::string path = info.param;
                             std::string name = path.substr(path.rfind('/') + 1);
                             name = name.substr(0, name.find('.'));
                             std::string out;
                             bool upper = true;
                             for (char c : name) {
                                 if (c == '_') {
                                     upper = true;
                                     continue;
                                 }
                                 // The cast to unsigned char matters because toupper is undefined
                                 // for negative char values.
                                 out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
                                 upper = false;
                             }
                             return out;
                         });

TEST(SampleScript, ReadsAsTheMissionPlaysIt) {
    LevelTest::Parsed p;
    LevelTest::parse(p, readScript(TOLM_CONTENT_DIR "/ai/levels/level23/level23_00.ls"));
    EXPECT_TRUE(p.problems.empty());
    ASSERT_EQ(p.events.size(), 21u);
    // Start times are gathered in event order, and the vectors are compared exactly, without
    // tolerance. A moved, added or reordered event of these types fails here.
    std::vector<float> stages, challenges, hands, hudHidden;
    for (const Level::LevelScriptEvent& e : p.events) {
        if (e.type == Level::kEventStage) stages.push_back(e.time);
        if (e.type == Level::kEventDemolition) challenges.push_back(e.time);
        if (e.type == Level::kEventOnCamera) hands.push_back(e.time);
        if (e.type == Level::kEventHud) hudHidden.push_back(e.time);
    }
    EXPECT_EQ(stages, (std::vector<float>{6.0f, 15.0f, 25.0f}));
    // The demolition runs through the second stage; the last stage is timed.
    EXPECT_EQ(challenges, (std::vector<float>{15.0f}));
    EXPECT_EQ(hands, (std::vector<float>{30.0f, 31.5f}));
    // Two on-camera events share a single registered asset.
    EXPECT_EQ(p.hooks.assets, (std::vector<std::string>{"hands"}));
    EXPECT_EQ(hudHidden, (std::vector<float>{33.0f}));
    EXPECT_EQ(p.events.back().type, Level::kEventEndLevel);
    EXPECT_EQ(p.names.sounds, (std::set<std::string>{"hum.wav", "radio_yard_clear.wav"}));
    EXPECT_EQ(p.names.particles, std::set<std::string>{"sparks"});
    ASSERT_EQ(p.hooks.tracks.size(), 1u);
    EXPECT_EQ(p.hooks.tracks[0].name, "level23.ogg");
}

TEST(ScriptTimes, WrittenAsTheReaderReadsThem) {
    EXPECT_EQ(Level::formatScriptTime(80.5f), "01.20.50");
    // As a float, 62.03 lies slightly below that value, so cutting off the hundredths could give
    // 02; the expected 03 requires rounding.
    EXPECT_EQ(Level::formatScriptTime(62.03f), "01.02.03");
    // Events use -1 for a time that was not given, so the writer has to produce a form for it; the
    // sign sits in the seconds field.
    EXPECT_EQ(Level::formatScriptTime(-1.0f), "00.-1.00");
}

}  // namespace
