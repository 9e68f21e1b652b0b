/*
 * Checks splitting text at a set of delimiter characters, and removing or finding single
 * characters, in 16-bit and narrow strings. The split table runs through two functions that must
 * give equal results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/strings/TextTokens.h"

using Tolm::WString;
using Words = std::vector<WString>;

struct SplitCase {
    const char16_t* text;
    // When true, a delimiter stays at the end of the token it closes, so "a,,b" gives "a,", ","
    // and "b". When false, delimiters and empty pieces are dropped.
    bool keep;
    Words expected;
};

TEST(TextTokens, SplitTable) {
    const SplitCase cases[] = {
        {u"a,,b", false, {u"a", u"b"}},
        {u"a,,b", true, {u"a,", u",", u"b"}},
        {u"", false, {}},
        {u"", true, {}},
        {u",;,", false, {}},
        {u",;,", true, {u",", u";", u","}},
        {u",a;b,", false, {u"a", u"b"}},
        {u",a;b,", true, {u",", u"a;", u"b,"}},
        {u"plain", false, {u"plain"}},
    };
    for (const auto& c : cases) {
        // The stale entry shows that the output is replaced, not appended to, even when the text
        // is empty.
        Words out{u"stale"};
        Tolm::split(c.text, out, u",;", c.keep);
        EXPECT_EQ(out, c.expected) << "keep " << c.keep;
        Words bySet{u"stale"};
        Tolm::splitBySet(c.text, bySet, u",;", c.keep);
        EXPECT_EQ(bySet, c.expected);
    }
}

TEST(TextTokens, SplitNarrowAndEdgeDelimiterSets) {
    std::vector<std::string> out{"stale"};
    Tolm::splitNarrow("key: value  two", out, " :", false);
    EXPECT_EQ(out, (std::vector<std::string>{"key", "value", "two"}));
    Tolm::splitNarrow("k=v", out, "=", true);
    EXPECT_EQ(out, (std::vector<std::string>{"k=", "v"}));
    // Bytes above 127 are ordinary characters, and also work as delimiters.
    Tolm::splitNarrow("a\xB7" "b", out, "\xB7", false);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));

    Words words;
    // With a null delimiter set nothing separates, so the whole text comes back as one token.
    Tolm::split(u"a b", words, nullptr, false);
    EXPECT_EQ(words, Words{u"a b"});
}

TEST(TextTokens, RemoveSpacesKeepsEverythingButAsciiWhiteSpace) {
    EXPECT_EQ(Tolm::removeSpaces(u" a\tb\nc\vd\fe\rf g "), u"abcdefg");
    // The no-break space and the ideographic space are white space in Unicode, yet both must
    // survive.
    EXPECT_EQ(Tolm::removeSpaces(u"a\u00A0b\u3000c"), u"a\u00A0b\u3000c");
    EXPECT_EQ(Tolm::removeSpacesNarrow(" x \xA0y\r\n"), "x\xA0y");
    EXPECT_TRUE(Tolm::containsChar(u"ab\u00E9", u'\u00E9'));
    EXPECT_FALSE(Tolm::containsChar(u"abc", u'd'));
    EXPECT_FALSE(Tolm::containsChar(u"", u'a'));
}
