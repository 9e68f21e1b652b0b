/*
 * Checks how tuning lines of the form "id: value" become numbers, colours and per-level lists, and
 * how the loaded values reach the rest of the game. Most tests pass lines to parseTweaks and
 * inspect the TuningValues it returns, so they share no state. The TweaksLoad tests instead go
 * through data/game.twk and loadTweaks, then read the sound manager, the particle factor and the
 * tuning getters. Those are process-wide, which is why that fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellFiles.h"
#include "audio/manager/SoundManager.h"
#include "engine/strings/CommaLocale.h"
#include "game/particles/ParticleManager.h"
#include "game/shell/StartupSettings.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

namespace {

using Tolm::parseTweaks;
using Tolm::TuningValues;
using Tolm::Vec4;

// A header, the given lines, then complete per-level lists (list k of level l holds
// k + l / 100) and a valid spawn delay unless the lines set their own.
std::vector<std::string> tuningFile(const std::vector<std::string>& lines) {
    // The first line is taken as a header, so a value placed there would be lost. Nothing is added
    // after the given lines: a test that needs full lists passes completeLists() in.
    std::vector<std::string> file = {"header"};
    file.insert(file.end(), lines.begin(), lines.end());
    return file;
}

// Ids 47 to 190 are 144 values, six lists for each of 24 levels, with the list changing fastest.
// Id 53 is list 0 of level 1 and gets "0.01"; id 190 is list 5 of level 23 and gets "5.23".
std::vector<std::string> completeLists() {
    std::vector<std::string> lines;
    for (int id = 47; id <= 190; ++id) {
        const int list = (id - 47) % 6, level = (id - 47) / 6;
        // The level is padded to two digits, otherwise level 1 would read as 0.1, the same as
        // level 10.
        lines.push_back(std::to_string(id) + ":" + std::to_string(list) + "." + (level < 10 ? "0" : "") +
                        std::to_string(level));
    }
    return lines;
}

// The id indexes both arrays of the result: number holds the value as a float, whole the same
// value as an int.
struct ScalarCase {
    const char* name;
    std::vector<std::string> lines;
    int id;
    float number;
    int whole;
};

// The values expected are those after conversion. Id 18 is given in seconds and kept in
// milliseconds, so 0.25 becomes 250; id 199 is kept as its reciprocal, so 2 becomes 0.5 and its
// whole part 0. With 1e30 the int stops at 2147483647, while the float shows 2147483648, the
// nearest value it can hold.
const ScalarCase kScalarCases[] = {
    {"ColonWithSpaces", {"17 : 25"}, 17, 25.0f, 25},
    {"ColonWithoutSpaces", {"17:25"}, 17, 25.0f, 25},
    {"FurtherColonChangesNothing", {"17:25:99"}, 17, 25.0f, 25},
    {"SecondsToMilliseconds", {"18: 0.25"}, 18, 250.0f, 250},
    {"IntOfFloatTruncates", {"191: 12.9"}, 191, 12.0f, 12},
    {"FloatMilliseconds", {"25: 1.5"}, 25, 1500.0f, 1500},
    {"ReciprocalStored", {"199: 2"}, 199, 0.5f, 0},
    {"LaterLineWins", {"1: 2", "1: 3"}, 1, 3.0f, 3},
    {"IdOutOfRangeIgnored", {"226: 5", "0: 5", "", "   "}, 1, 0.0f, 0},
    {"FirstLineIsAHeader", {}, 45, 0.15f, 0},
    {"HoldTimeDefault", {}, 210, 3500.0f, 3500},
    {"HoldTimeSet", {"210: 1200"}, 210, 1200.0f, 1200},
    {"NotANumberIsZero", {"26: far"}, 26, 0.0f, 0},
    // Mended: a level-of-detail factor of 0 or less would store 1/0 or a negative distance.
    {"ZeroDetailFactorStaysOne", {"199: 0"}, 199, 1.0f, 1},
    {"NegativeDetailFactorStaysOne", {"200: -2"}, 200, 1.0f, 1},
    {"InfiniteDetailFactorStaysOne", {"199: 1e39"}, 199, 1.0f, 1},
    {"HugeMillisecondsStayInRange", {"18: 1e30"}, 18, 2147483648.0f, 2147483647},
    // Mended: a value past the float range reads as an infinity, which the game would hand on
    // as a volume, a factor or a time in float; the value keeps its default.
    {"InfiniteValueKeepsItsDefault", {"45: 1e39"}, 45, 0.15f, 0},
    {"InfiniteVolumeKeepsItsDefault", {"41: -1e39"}, 41, 0.5f, 0},
    {"InfiniteMillisecondsFloatIsNotGiven", {"25: 1e39"}, 25, 0.0f, 0},
    // Mended: a campaign is never longer than twelve missions; records are sized from it.
    {"CampaignLengthHeldToTwelve", {"2: 1500000000"}, 2, 12.0f, 12},
    {"CampaignLengthOfZeroStays", {"2: 0"}, 2, 0.0f, 0},
};

class TweaksScalars : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(TweaksScalars, ReadsTheValue) {
    const ScalarCase& c = GetParam();
    // The case's name fills the header's place, so the case's own lines begin at the second line,
    // where values are read.
    std::vector<std::string> file = {c.name};
    file.insert(file.end(), c.lines.begin(), c.lines.end());
    const TuningValues t = parseTweaks(file);
    EXPECT_FLOAT_EQ(t.number[c.id], c.number);
    EXPECT_EQ(t.whole[c.id], c.whole);
}

INSTANTIATE_TEST_SUITE_P(Tweaks, TweaksScalars, ::testing::ValuesIn(kScalarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Id 5 sets the first player's colour and must leave the second's untouched. A fifth number is
// ignored, missing colour parts become 0 and a missing alpha 1, so a line with no numbers gives
// opaque black. The parts are exact binary fractions, which lets them be compared with plain
// equality.
TEST(Tweaks, ColoursFromTheLineAsRead) {
    struct Case {
        const char* line;
        Vec4 colour;
    } cases[] = {
        {"5: 1 0 0 1", {1, 0, 0, 1}},
        {"5:   1    0  0     1", {1, 0, 0, 1}},
        {"5: 0.5 0.25 1 0.75 9", {0.5f, 0.25f, 1, 0.75f}},
        // Mended: fewer than four numbers keep those given, alpha 1.
        {"5: 0.5 0.25", {0.5f, 0.25f, 0, 1}},
        {"5:", {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TuningValues t = parseTweaks(tuningFile({c.line}));
        EXPECT_EQ(t.playerColour[0], c.colour);
        EXPECT_EQ(t.playerColour[1], Vec4{});
    }
}

TEST(Tweaks, PerLevelListsFollowTheFileOrder) {
    TuningValues t = parseTweaks(tuningFile(completeLists()));
    for (int list = 0; list < 6; ++list) {
        // ASSERT, because the lines below index up to entry 23 and would run past the end of a
        // shorter list.
        ASSERT_EQ(t.levelList[list].size(), 24u);
        EXPECT_FLOAT_EQ(t.levelList[list][0], static_cast<float>(list));
        EXPECT_FLOAT_EQ(t.levelList[list][23], list + 0.23f);
    }
    // Id 53 before id 47: level 1's value lands in entry 0 of list 0.
    t = parseTweaks(tuningFile({"53: 7", "47: 3"}));
    EXPECT_FLOAT_EQ(t.levelList[0][0], 7.0f);
    EXPECT_FLOAT_EQ(t.levelList[0][1], 3.0f);
}

// 1e39 is above the largest float, about 3.4e38. Id 47's value is dropped before it takes a place,
// so the 2 of id 53 becomes entry 0 and the list is still filled up to 24.
TEST(Tweaks, InfiniteValuesAreNotGiven) {
    const TuningValues t = parseTweaks(tuningFile({"41: 1e39", "47: 1e39", "53: 2"}));
    EXPECT_FALSE(t.given[Tolm::kTuningFootstepVolume]);
    ASSERT_EQ(t.levelList[0].size(), 24u);
    EXPECT_EQ(t.levelList[0][0], 2.0f) << "the infinite entry is left out of its list";
}

// Ids 47 and 48 belong to lists 0 and 1, so each of those has one value of its own. The other four
// have no line at all and must still come out with 24 entries of 1.
TEST(Tweaks, ShortListsArePaddedWithOne) {
    const TuningValues t = parseTweaks(tuningFile({"47: 2", "48: 3"}));
    for (int list = 0; list < 6; ++list) ASSERT_EQ(t.levelList[list].size(), 24u) << list;
    EXPECT_FLOAT_EQ(t.levelList[0][0], 2.0f);
    EXPECT_FLOAT_EQ(t.levelList[0][1], 1.0f);
    EXPECT_FLOAT_EQ(t.levelList[5][23], 1.0f);
}

// The high end is raised to low + 1 whenever it is not above the low end: 4 and 4 give 4 to 5, 9
// and 2 give 9 to 10. A huge low end stops at 2147483646, one under the int limit, so that adding
// 1 cannot overflow. Fractions are cut, 5.5 to 5.
TEST(Tweaks, SpawnDelayRangeIsNeverEmpty) {
    struct Case {
        std::vector<std::string> lines;
        int low, high;
    } cases[] = {
        {{"3: 2", "4: 5.5"}, 2, 5},
        {{}, 0, 1},
        {{"3: 4", "4: 4"}, 4, 5},
        {{"3: 9", "4: 2"}, 9, 10},
        {{"3: 1e20"}, 2147483646, 2147483647},
    };
    for (const Case& c : cases) {
        const TuningValues t = parseTweaks(tuningFile(c.lines));
        EXPECT_EQ(t.whole[Tolm::kTuningSpawnDelayLow], c.low);
        EXPECT_EQ(t.whole[Tolm::kTuningSpawnDelayHigh], c.high);
    }
}

TEST(Tweaks, SameValuesUnderADecimalCommaLocale) {
    std::vector<std::string> lines = completeLists();
    lines.insert(lines.end(), {"1: 0.5", "5: 0.25 0.5 0.75 1", "18: 0.25", "45: 0.125"});
    // Parsed before the locale object exists, as the reference for the second parse.
    const TuningValues pointed = parseTweaks(tuningFile(lines));
    CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no decimal-comma locale";
    const TuningValues commaed = parseTweaks(tuningFile(lines));
    // Exact equality is meant: the same text has to give identical floats. A parser that followed
    // the locale would stop at the point and read 0.5 as 0.
    EXPECT_EQ(commaed.number, pointed.number);
    EXPECT_EQ(commaed.playerColour, pointed.playerColour);
    EXPECT_EQ(commaed.levelList, pointed.levelList);
    // Guards against both parses agreeing on a wrong value.
    EXPECT_FLOAT_EQ(commaed.number[Tolm::kTuningMultiPlayerScore], 0.5f);
}

class TweaksLoad : public ::testing::Test {
protected:
    // Runs while here_ is still alive, so the working directory is still the temporary folder
    // during the reset.
    void TearDown() override {
        SoundManager::instance(true);
        Tolm::startupSettings = {};
        setParticleQualityScale(1.0f);
    }
    ShellFolder here_;
};

TEST_F(TweaksLoad, MixerConstantsAndParticleFactorApplied) {
    // Set ahead of loadTweaks, so that the quality is in place when the particle factor is
    // applied.
    Tolm::startupSettings.particleQuality = 2;
    here_.folder.write("data/game.twk", "h\n42: 2\n43: 0.5\n44: 300\n196: 0.5\n198: 0.25\n201: 3\n17: 40\n");
    Tolm::loadTweaks();
    const SoundManager* sound = SoundManager::instance();
    EXPECT_FLOAT_EQ(sound->rollOff(), 2.0f);
    EXPECT_FLOAT_EQ(sound->dopplerFactor(), 0.5f);
    EXPECT_FLOAT_EQ(sound->speedOfSound(), 300.0f);
    EXPECT_FLOAT_EQ(squaredParticleValue(), 9.0f);
    EXPECT_EQ(Tolm::tuningInt(Tolm::kTuningHitConfirmMs), 40);
    // The file has no list lines, so even the last level reads the padding value 1.
    EXPECT_FLOAT_EQ(Tolm::tuningLevelValue(0, 23), 1.0f);
}

TEST_F(TweaksLoad, MissingFileGivesTheDefaults) {
    // Values unlike the defaults go in first, so the checks below pass only if the load writes 1
    // and 340 itself when there is no file.
    SoundManager::instance()->setDopplerFactor(3.0f);
    SoundManager::instance()->setSpeedOfSound(100.0f);
    Tolm::loadTweaks();
    const SoundManager* sound = SoundManager::instance();
    EXPECT_FLOAT_EQ(sound->dopplerFactor(), 1.0f);
    EXPECT_FLOAT_EQ(sound->speedOfSound(), 340.0f);
    EXPECT_FLOAT_EQ(sound->rollOff(), 1.0f);
    EXPECT_EQ(Tolm::tuningInt(Tolm::kTuningAmmoCapacity), 8);
    EXPECT_EQ(Tolm::tuningInt(Tolm::kTuningFirstEnemyFireHold), 3500);
    EXPECT_EQ(Tolm::tuningPlayerColour(3), Vec4{});
}

}  // namespace
