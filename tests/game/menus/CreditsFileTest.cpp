// The credits file's reader: entries, settings and the lines it must get past.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/strings/WideNarrow.h"
#include "game/menus/CreditsFile.h"

namespace {

// Feeds lines of text straight to parseCredits and checks the entries and settings that come out,
// without touching a file. Most tests are tables whose rows pair the input with the wanted result,
// and expectEntries compares entry lists by kind and text. The two outputs behave differently
// between calls: a parse replaces the entry list, while settings carry over, so a test that needs
// the defaults makes a fresh CreditsSettings.
struct Expected {
    int kind;
    std::vector<Tolm::WString> lines;
};

void expectEntries(const std::vector<CreditsEntry>& got, const std::vector<Expected>& want, const char* name) {
    // A size mismatch leaves only this helper, which keeps the loop from indexing past the end of
    // got; the caller goes on with its next row.
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << name << " entry " << i;
        EXPECT_EQ(got[i].lines, want[i].lines) << name << " entry " << i;
    }
}

constexpr int kTitle = CreditsEntry::kTitle;
constexpr int kHeader = CreditsEntry::kHeader;
constexpr int kText = CreditsEntry::kText;

TEST(CreditsFile, EntriesOfEachKindOfLine) {
    const struct {
        const char* name;
        std::vector<Tolm::WString> lines;
        std::vector<Expected> entries;
    } rows[] = {
        {"tags and blocks",
         {u"<TITLE> Main", u"<HEADER> Art", u"Ann", u"Bo", u"<HEADER> Code", u"Cy"},
         {{kTitle, {u"Main"}}, {kHeader, {u"Art"}}, {kText, {u"Ann", u"Bo"}}, {kHeader, {u"Code"}}, {kText, {u"Cy"}}}},
        {"comments and blanks dropped inside a block",
         {u"// top", u"", u"Ann", u"", u"// inside", u"Bo", u"<TITLE> T"},
         {{kText, {u"Ann", u"Bo"}}, {kTitle, {u"T"}}}},
        {"a setting after a text line is text",
         {u"Ann", u"TEXT_SCROLL_SPEED=5", u"<HEADER> H"},
         {{kText, {u"Ann", u"TEXT_SCROLL_SPEED=5"}}, {kHeader, {u"H"}}}},
        {"a tag without its blank is skipped",
         {u"<TITLE>Glued", u"Ann", u"<HEADER>", u"Bo", u"<TITLE> Kept"},
         {{kText, {u"Ann"}}, {kText, {u"Bo"}}, {kTitle, {u"Kept"}}}},
        {"a tag with nothing after the blank", {u"<HEADER> "}, {{kHeader, {u""}}}},
        {"nothing to show", {u"// only", u"", u"SPACE_AFTER_TEXT=0.5"}, {}},
        {"no file", {}, {}},
    };
    for (const auto& row : rows) {
        // The list starts with a leftover title, so a row that wants no entries, such as "no
        // file", passes only if the parse empties the list.
        std::vector<CreditsEntry> entries = {{kTitle, {u"left from before"}}};
        CreditsSettings settings;
        parseCredits(row.lines, entries, settings);
        expectEntries(entries, row.entries, row.name);
    }
}

TEST(CreditsFile, SettingsHoldUntilAFileNamesThemAgain) {
    CreditsSettings settings;
    std::vector<CreditsEntry> entries;
    parseCredits({u"SPACE_AFTER_TITLE=0.5", u"TEXT_SCROLL_SPEED=0", u"SPACE_AFTER_TEXT=abc", u"Ann",
                  u"SPACE_AFTER_HEADER=9"},
                 entries, settings);
    EXPECT_FLOAT_EQ(settings.spaceAfterTitle, 0.5f);
    EXPECT_FLOAT_EQ(settings.scrollSpeed, 0.0f);
    EXPECT_FLOAT_EQ(settings.spaceAfterText, 0.0f) << "no number reads 0";
    EXPECT_FLOAT_EQ(settings.spaceAfterHeader, 0.03f) << "inside a block: text";
    // The same settings object goes into a second parse. Here the header space stands before any
    // text line, so it counts, where the same name after "Ann" did not.
    parseCredits({u"SPACE_AFTER_HEADER=0.25"}, entries, settings);
    EXPECT_FLOAT_EQ(settings.spaceAfterTitle, 0.5f) << "kept from the file before";
    EXPECT_FLOAT_EQ(settings.spaceAfterHeader, 0.25f);
}

TEST(CreditsFile, OnlyDecimalNumbersAreRead) {
    // Reading stops at the first character that does not fit, so -1.5e-3x gives -0.0015. 0x10
    // gives 0 and not 16, and 1e99, too large for a float, gives 0 and not infinity.
    const struct {
        const char16_t* text;
        float value;
    } cases[] = {{u"0.002", 0.002f}, {u"-1.5e-3x", -0.0015f}, {u"+.5", 0.5f}, {u"3.", 3.0f},
                 {u"nan", 0.0f},     {u"NAN(1)", 0.0f},      {u"inf", 0.0f},  {u"-Infinity", 0.0f},
                 {u"0x10", 0.0f},    {u"1e99", 0.0f},        {u"", 0.0f},     {u"e5", 0.0f}};
    for (const auto& c : cases) {
        CreditsSettings settings;
        std::vector<CreditsEntry> entries;
        parseCredits({u"TEXT_SCROLL_SPEED=" + Tolm::WString(c.text)}, entries, settings);
        EXPECT_FLOAT_EQ(settings.scrollSpeed, c.value) << Tolm::narrow(c.text);
    }
}

TEST(CreditsFile, DisplayLinesCountEachTagOnceAndEachBlockLine) {
    std::vector<CreditsEntry> entries;
    CreditsSettings settings;
    parseCredits({u"<TITLE> T", u"a", u"b", u"c", u"<HEADER> H", u"d"}, entries, settings);
    // The two tags give one line each and the blocks give 3 and 1, so 2 + 3 + 1 = 6, though the
    // list holds four entries.
    EXPECT_EQ(creditsLineCount(entries), 6);
}

}  // namespace
