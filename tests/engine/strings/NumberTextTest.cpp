/*
 * Checks the conversions between text and numbers, bools and durations, for narrow and 16-bit
 * strings. Most tests walk a table of inputs and expected results, and the number-parsing tables
 * feed each row to both the narrow and the wide parser, so the two must agree. One test repeats a
 * few conversions under a process-wide comma locale, which lasts only as long as its guard object.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "engine/strings/CommaLocale.h"
#include "engine/strings/Duration.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"

namespace {

std::string show(const Tolm::WString& text) { return Tolm::narrow(text); }

}  // namespace

TEST(NumberText, FormatsIntegersAndFloats) {
    EXPECT_EQ(Tolm::toWString(-42), u"-42");
    EXPECT_EQ(Tolm::toString(2147483647), "2147483647");
    const struct {
        float in;
        const char* out;
    } floats[] = {{1.5f, "1.500000"}, {0.0f, "0.000000"}, {-2.25f, "-2.250000"}, {0.1f, "0.100000"},
                  {123456.789f, "123456.789062"},
                  // Longer texts are cut to 20 characters.
                  {1e20f, "100000002004087734272"}, {-3.4e38f, "-3399999952144364249"}};
    for (const auto& c : floats) {
        // 1e20f prints 21 digits, so its last 2 is dropped; the -3.4e38f text is already 20
        // characters long with its sign, and the cut leaves shorter rows alone.
        const std::string expected = std::string(c.out).substr(0, 20);
        EXPECT_EQ(show(Tolm::toWStringFloat(c.in)), expected) << c.in;
    }
}

TEST(NumberText, ParsesTheLongestLeadingNumber) {
    const struct {
        const char* in;
        float out;
    } floats[] = {{"1.5", 1.5f},       {"  \t-2.25xyz", -2.25f}, {"+3", 3.0f},    {".5", 0.5f},
                  {"5.", 5.0f},        {"1e3", 1000.0f},         {"1e", 1.0f},    {"2.5e-1s", 0.25f},
                  {"", 0.0f},          {"abc", 0.0f},            {"-", 0.0f},     {".", 0.0f},
                  {"inf", 0.0f},       {"nan", 0.0f},            {"0x10", 0.0f},  {"1,5", 1.0f},
                  {"1e-400", 0.0f}};
    // Parsing stops at the first character that cannot continue the number: "1e" has no exponent
    // digits and gives 1, "0x10" stops at the x and gives 0. Text with no leading number gives 0.
    for (const auto& c : floats) {
        EXPECT_EQ(Tolm::toFloatNarrow(c.in), c.out) << c.in;
        EXPECT_EQ(Tolm::toFloat(Tolm::widen(c.in)), c.out) << c.in;
    }
    // Overflow keeps the sign and becomes infinity: 1e39 is beyond float's largest value, about
    // 3.4e38, and -1e400 is beyond double's too.
    EXPECT_EQ(Tolm::toFloatNarrow("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Tolm::toFloatNarrow("-1e400"), -std::numeric_limits<float>::infinity());
    // A unit above 127 ends the number.
    EXPECT_EQ(Tolm::toFloat(u"4.5\u00B0"), 4.5f);

    const struct {
        const char* in;
        int out;
    } ints[] = {{"42", 42},   {"  -17 apples", -17}, {"+8", 8},   {"3.9", 3},        {"", 0},
                {"x1", 0},    {"- 1", 0},            {"2147483647", 2147483647},     {"99999999999", 2147483647},
                {"-2147483648", -2147483647 - 1},    {"-99999999999", -2147483647 - 1}};
    // Values outside int's range clamp to the nearest limit, and "- 1" gives 0 because the sign
    // must touch its digits.
    for (const auto& c : ints) {
        EXPECT_EQ(Tolm::toInt(c.in), c.out) << c.in;
        EXPECT_EQ(Tolm::wideToInt(Tolm::widen(c.in)), c.out) << c.in;
    }
}

TEST(NumberText, IgnoresTheProcessLocale) {
    CommaLocale locale;
    // Without an active comma locale the checks below would pass without proving anything.
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma could be set up";
    EXPECT_EQ(Tolm::toWStringFloat(1.5f), u"1.500000");
    EXPECT_EQ(Tolm::toFloatNarrow("2.75"), 2.75f);
    EXPECT_EQ(Tolm::toFloat(u"-0.5"), -0.5f);
}

TEST(NumberText, BoolTexts) {
    EXPECT_EQ(boolToWideText(true), u"true");
    EXPECT_EQ(boolToWideText(false), u"false");
    const struct {
        const char16_t* in;
        bool out;
    } cases[] = {{u"true", true}, {u"TRUE", true}, {u"tRuE", true}, {u"false", false}, {u"FALSE", false},
                 {u"0", false},   {u"2", true},    {u"-1", true},   {u"yes", false},   {u"", false},
                 {u" true", false}};
    // Besides "true" in any letter case, a non-zero number counts as true; a leading space spoils
    // the word.
    for (const auto& c : cases) EXPECT_EQ(wideTextToBool(c.in), c.out) << show(c.in);
}

TEST(NumberText, WidenSignExtendsAndNarrowUndoesIt) {
    EXPECT_EQ(Tolm::widen("A\x7F"), (Tolm::WString{u'A', 0x7F}));
    EXPECT_EQ(Tolm::widen("\x80\xFF"), (Tolm::WString{0xFF80, 0xFFFF}));
    std::string all;
    // The bytes start with a zero, so the round trip also needs both conversions to go by length
    // and not stop at a terminator.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(Tolm::narrow(Tolm::widen(all)), all);
}

TEST(Duration, FormatsHoursMinutesAndSeconds) {
    const struct {
        int seconds;
        const char16_t* text;
    } cases[] = {{0, u"0s"},         {59, u"59s"},          {60, u"1m 0s"},        {61, u"1m 1s"},
                 {3599, u"59m 59s"}, {3600, u"1h 0m 0s"},   {3725, u"1h 2m 5s"},   {90061, u"25h 1m 1s"},
                 {-61, u"-1s"}};
    // Hours do not roll over into days: 90061 = 25 * 3600 + 60 + 1. Once a larger unit appears,
    // smaller ones are written even when zero.
    for (const auto& c : cases) EXPECT_EQ(Tolm::formatDuration(c.seconds), c.text) << c.seconds;
}
