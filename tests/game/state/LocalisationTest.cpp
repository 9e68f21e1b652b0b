/*
 * Checks how translated texts get from a language's files into memory. Single lines are first
 * sorted into entries, skipped lines and malformed ones, without touching the disk. Whole
 * languages are then loaded from files written to a temporary folder, with attention to what a
 * load does to the process-wide Japanese flag and font table. Because both outlive a test, they
 * are put back afterwards. A malformed line ends the process, so that case runs as a death test.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/manager/LanguageFlag.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
#include "game/shell/ShellFiles.h"

namespace {

using Tolm::readTextLine;
using Tolm::TextLine;
using Tolm::WString;

// The key and text are compared for entries only; in the other rows they are empty fillers.
struct LineCase {
    const char* name;
    const char16_t* line;
    TextLine kind;
    const char16_t* key;
    const char16_t* text;
};

// A line is split at its quotes and empty pieces are dropped, so a good entry has three tokens:
// key, the space between, text. Touching quotes leave two and a trailing space adds a fourth, both
// malformed. The prefix "//P_PC: " is eight characters long, so reading starts at the quote after
// it. Elsewhere "//" cuts the line, even inside a text, and the lost closing quote does not
// matter.
const LineCase kLineCases[] = {
    {"KeyAndText", u"\"Gosc\" \"Guest\"", TextLine::Entry, u"Gosc", u"Guest"},
    {"TouchingQuotesAreTwoTokens", u"\"Gosc\"\"Guest\"", TextLine::Malformed, u"", u""},
    {"LeadingSpacesSkipTheLine", u"   \"Gosc\" \"Guest\"", TextLine::Skipped, u"", u""},
    {"TrailingSpaceIsAFourthToken", u"\"Gosc\" \"Guest\" ", TextLine::Malformed, u"", u""},
    {"PlatformLineFromItsNinthCharacter", u"//P_PC: \"Save\" \"Saved on disk\"", TextLine::Entry, u"Save",
     u"Saved on disk"},
    {"CommentCutsTheText", u"\"Site\" \"see http://x\"", TextLine::Entry, u"Site", u"see http:"},
    {"CommentCutsBeforeTheClosingQuote", u"\"Site\" \"see //x\"", TextLine::Entry, u"Site", u"see "},
    {"CommentLine", u"// a note", TextLine::Skipped, u"", u""},
    {"EmptyLine", u"", TextLine::Skipped, u"", u""},
    {"KeyWithoutText", u"\"Lonely\"", TextLine::Malformed, u"", u""},
};

class TextLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLines, Read) {
    const LineCase& c = GetParam();
    WString key, text;
    EXPECT_EQ(readTextLine(c.line, key, text), c.kind);
    if (c.kind == TextLine::Entry) {
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(text, c.text);
    }
}

// The row names become part of the test names, where GoogleTest accepts only unique names of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Localisation, TextLines, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

class LocalisationLoad : public ::testing::Test {
protected:
    void TearDown() override { setJapaneseLanguage(false); }
    ShellFolder here_;
};

TEST_F(LocalisationLoad, TextsAndLettersOfTheLanguage) {
    // The byte order mark must be dropped, or the first line would not begin with a quote, and a
    // leftover carriage return would count as a fourth token. The repeated key replaces the
    // earlier text and still counts once.
    here_.folder.write("data/localisation/en/texts.dat",
                       "\xEF\xBB\xBF\"Gosc\" \"Guest\"\r\n\r\n\"Control Schema\" \"<player> aims\"\r\n\"Gosc\" \"Visitor\"\r\n");
    // Only the first line supplies the letters.
    here_.folder.write("data/localisation/en/letters.dat", "ABC\r\nunused\r\n");
    Tolm::Localisation texts;
    texts.load("en");
    EXPECT_EQ(texts.text(u"Gosc"), u"Visitor");
    EXPECT_EQ(texts.text(u"Control Schema"), u"<player> aims");
    EXPECT_EQ(texts.text(u"Nowhere"), u"NULL");
    EXPECT_EQ(texts.keyCount(u"Gosc", Tolm::Probe::SubtitleKey), 1);
    EXPECT_EQ(texts.keyCount(u"Nowhere", Tolm::Probe::SubtitleKey), 0);
    EXPECT_EQ(texts.letters(), u"ABC");
    EXPECT_EQ(texts.language(), "en");

    // A language without files empties the table.
    texts.load("de");
    EXPECT_EQ(texts.text(u"Gosc"), u"NULL");
    EXPECT_EQ(texts.letters(), u"");
}

TEST_F(LocalisationLoad, JapaneseModeFollowsTheLanguageAndRebuildsTheFontsOnEachChange) {
    // A marker in the font table shows whether the table was rebuilt.
    const auto markFonts = [] { Tolm::fontTable[u"marker"] = {}; };
    const auto fontsRebuilt = [] { return Tolm::fontTable.count(u"marker") == 0; };
    Tolm::Localisation texts;
    markFonts();
    texts.load("jp");
    EXPECT_TRUE(isJapaneseLanguage());
    EXPECT_TRUE(fontsRebuilt());
    markFonts();
    texts.load("jp");
    EXPECT_TRUE(isJapaneseLanguage());
    EXPECT_FALSE(fontsRebuilt());
    // The marker is still there from before the second "jp" load, so its absence after this one
    // proves a rebuild.
    texts.load("en");
    EXPECT_FALSE(isJapaneseLanguage());
    EXPECT_TRUE(fontsRebuilt());
    markFonts();
    // From "en" to "de" the language changes but the Japanese flag does not, and only a change of
    // the flag rebuilds the fonts.
    texts.load("de");
    EXPECT_FALSE(fontsRebuilt());
    // The last load left the marker in the shared table.
    Tolm::fontTable.clear();
}

TEST(LocalisationDeathTest, MalformedLineStopsTheProgramNamingIt) {
    ShellFolder here;
    here.folder.write("data/localisation/en/texts.dat", "\"Gosc\" \"Guest\"\r\n\"Broken\"\"Line\"\r\n\"Late\" \"x\"\r\n");
    Tolm::Localisation texts;
    // EXPECT_EXIT runs the load in a child process and matches the message against its stderr.
    // Lines are counted from 1.
    EXPECT_EXIT(texts.load("en"), ::testing::ExitedWithCode(1), "ASSERT: Blad w pliku lokalizacyjnym en, w lini 2");
}

}  // namespace
