// The lines of the profile and achievement files, read and written without files.
#include <gtest/gtest.h>

#include "ProfileFixture.h"
#include "game/profiles/ProfileText.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"
#include "game/state/PlayerInfo.h"

namespace ProfileTest {
namespace {

using ProfileText = ProfileFixture;

// The lines of a reset profile as a valid baseline: a test replaces the one or two it is about, so
// a difference after parsing comes from those.
std::vector<Tolm::WString> freshLines() {
    PlayerInfo fresh;
    fresh.profile.reset(true);
    return profileLines(fresh.profile);
}

// The values stay inside the ranges the parser accepts, because it would change others and the
// round trip would fail.
TEST_F(ProfileText, AFullProfileReadsBackAsWritten) {
    PlayerInfo written;
    ASSERT_EQ(written.profile.missions.size(), 28u) << "2 N + 4 records with 12 missions per campaign";
    PlayerProfile& p = written.profile;
    p.options.language = 3;
    p.options.masterVolume = 7;
    p.options.showBlood = 0;
    p.options.lightGunCrosshair = 0;
    p.options.invertAxis = 1;
    p.onlineName = u"nick \U0001F600";
    p.controlSchema = 1;
    // The third and fourth fields differ from record to record, so a record read back into the
    // wrong place shows: mission 23 holds 123 and 23.
    for (int i = 0; i < 28; ++i) p.missions[static_cast<size_t>(i)] = {1, static_cast<uint8_t>(i % 2), 100 + i, i, 3, 4, 5, 6, 7, 8, 9, 10};
    p.armoryPoints = 4;
    p.upgrades[5] = {4, 3};
    p.hiddenObjects[2].found = 1;

    const std::vector<Tolm::WString> lines = profileLines(p);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kProfileLines)) << "24 records whatever the profile holds";
    PlayerInfo read;
    parseProfileLines(read.profile, lines);
    EXPECT_EQ(read.profile.options, p.options);
    EXPECT_EQ(read.profile.onlineName, p.onlineName);
    EXPECT_EQ(read.profile.controlSchema, 1);
    for (size_t i = 0; i < 24; ++i) EXPECT_EQ(read.profile.missions[i], p.missions[i]) << i;
    EXPECT_EQ(read.profile.missions[24], MissionRecord{}) << "records past mission 23 are not in the file";
    EXPECT_EQ(read.profile.armoryPoints, 4);
    EXPECT_EQ(read.profile.upgrades, p.upgrades);
    EXPECT_EQ(read.profile.hiddenObjects, p.hiddenObjects);
}

TEST_F(ProfileText, HiddenObjectLineSetsTheFlagsByPosition) {
    struct Case {
        const char16_t* line;
        std::vector<int> found;  // mission ids
    };
    // A character's position picks the object, and the object carries its own mission id: position
    // 15, the last here, is mission 23. Of the characters tried just '1' sets a flag, so "2x1"
    // marks position 2 alone. A short or empty line leaves the remaining objects not found.
    const Case cases[] = {
        {u"1000000000000001", {0, 23}},
        {u"0100000000000000", {1}},
        {u"11", {0, 1}},
        {u"", {}},
        {u"2x1", {2}},
    };
    for (const Case& c : cases) {
        std::vector<Tolm::WString> lines = freshLines();
        lines[336] = c.line;
        PlayerInfo read;
        parseProfileLines(read.profile, lines);
        std::vector<int> found;
        for (const HiddenObject& h : read.profile.hiddenObjects)
            if (h.found) found.push_back(h.level);
        EXPECT_EQ(found, c.found) << Tolm::narrow(c.line);
    }
}

TEST_F(ProfileText, ValuesOutsideTheirRangesAreBroughtIn) {
    // Each row sets exactly one of the two member pointers and leaves the other null: field for a
    // value of the profile itself, option for one inside its options.
    struct Case {
        size_t line;  // from 0
        const char16_t* text;
        int PlayerProfile::* field;
        int32_t PlayerOptions::* option;
        int expected;
    };
    // Values go to the nearest end of the range instead of back to a default: language 5 becomes 4
    // and -1 becomes 0. The largest 32-bit number must still come out as volume 10, without
    // wrapping.
    const Case cases[] = {
        {0, u"11", nullptr, &PlayerOptions::depthLevel, 10},
        {1, u"5", nullptr, &PlayerOptions::language, 4},
        {1, u"-1", nullptr, &PlayerOptions::language, 0},
        {5, u"99", nullptr, &PlayerOptions::masterVolume, 10},
        {6, u"-4", nullptr, &PlayerOptions::voiceVolume, 0},
        {7, u"2147483647", nullptr, &PlayerOptions::musicVolume, 10},
        {11, u"12", nullptr, &PlayerOptions::mouseSensitivity, 10},
        {14, u"-12", nullptr, &PlayerOptions::padSensitivity, 0},
        {18, u"7", &PlayerProfile::controlSchema, nullptr, 1},
        {307, u"-5", &PlayerProfile::armoryPoints, nullptr, 0},
    };
    for (const Case& c : cases) {
        std::vector<Tolm::WString> lines = freshLines();
        lines[c.line] = c.text;
        PlayerInfo read;
        parseProfileLines(read.profile, lines);
        const int got = c.field != nullptr ? read.profile.*c.field : read.profile.options.*c.option;
        EXPECT_EQ(got, c.expected) << "line " << c.line + 1 << " " << Tolm::narrow(c.text);
    }
}

TEST_F(ProfileText, UpgradesOutsideTheTreeBecomeEmptyPairs) {
    // Pairs of what the file gives and what is read. The highest level depends on the type: level
    // 4 is kept for type 1 but not for type 2. One bad half empties both, so {-1, 2} becomes {-1,
    // -1}.
    const std::pair<Upgrade, Upgrade> cases[] = {
        {{1, 4}, {1, 4}}, {{2, 3}, {2, 3}}, {{4, 3}, {4, 3}}, {{-1, -1}, {-1, -1}},
        {{2, 4}, {-1, -1}}, {{4, 4}, {-1, -1}}, {{5, 1}, {-1, -1}}, {{1, 0}, {-1, -1}}, {{-1, 2}, {-1, -1}},
    };
    for (const auto& [given, expected] : cases) {
        std::vector<Tolm::WString> lines = freshLines();
        // The first upgrade takes two neighbouring lines, type before level.
        lines[308] = Tolm::toWString(given.type);
        lines[309] = Tolm::toWString(given.level);
        PlayerInfo read;
        parseProfileLines(read.profile, lines);
        EXPECT_EQ(read.profile.upgrades[0], expected) << given.type << "/" << given.level;
    }
}

TEST_F(ProfileText, MissingLinesReadAsAFreshProfile) {
    // The profile is changed from its fresh state first, so the checks fail if the parser merely
    // skips values whose lines are missing.
    PlayerInfo changed;
    changed.profile.options.masterVolume = 9;
    changed.profile.options.showAvatar = 0;
    changed.profile.missions[22].unlocked = 0;
    changed.profile.armoryPoints = 3;
    std::vector<Tolm::WString> lines = {u"5", u"2", u"true"};  // 3D level, language, subtitles
    parseProfileLines(changed.profile, lines);
    PlayerInfo fresh;
    fresh.profile.reset(true);
    // The 3D level is not adjusted here, so the comparison counts on the "5" above matching a
    // fresh profile.
    PlayerOptions expected = fresh.profile.options;
    expected.language = 2;
    expected.subtitles = 1;
    EXPECT_EQ(changed.profile.options, expected);
    EXPECT_EQ(changed.profile.missions[22].unlocked, 1);
    EXPECT_EQ(changed.profile.armoryPoints, 0);
    EXPECT_EQ(changed.profile.upgrades, fresh.profile.upgrades);
}

TEST(AchievementFlagText, CountIsLimitedToTheLinesThere) {
    struct Case {
        std::vector<Tolm::WString> lines;
        std::vector<bool> flags;
    };
    // The first line is the count, and the flags read are the smaller of it and the lines that
    // follow: "5" with two lines gives two flags, "2" with three gives two. A negative or
    // unreadable count gives none. A flag of "7" counts as set.
    const Case cases[] = {
        {{u"3", u"1", u"0", u"1"}, {true, false, true}},
        {{u"0"}, {}},
        {{u"5", u"1", u"7"}, {true, true}},
        {{u"2", u"1", u"0", u"1"}, {true, false}},
        {{u"-3", u"1"}, {}},
        {{u"x", u"1"}, {}},
        {{u"99999", u"0"}, {false}},
    };
    for (const Case& c : cases) {
        std::vector<bool> flags;
        parseAchievementFlags(c.lines, flags);
        EXPECT_EQ(flags, c.flags) << Tolm::narrow(c.lines[0]);
    }
    EXPECT_EQ(achievementFlagLines({true, false, true}), (std::vector<Tolm::WString>{u"3", u"1", u"0", u"1"}));
}

}  // namespace
}  // namespace ProfileTest
