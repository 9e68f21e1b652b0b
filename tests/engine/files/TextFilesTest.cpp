/*
 * Checks how text gets from bytes to lines and back: decoding and splitting by TextReader, the
 * line readers and writers built for disk files and archives, and the pattern matcher for keyed
 * lines. Decoder tests run on bytes in memory, so that marks, chunk edges and broken sequences can
 * be placed exactly. Save tests compare the exact bytes and the names left in a folder, because a
 * save goes through a temporary file that is renamed over the old one. Some of them kill a child
 * process just before that rename, or run a hook there, and look at what remains.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/KilledSave.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MatchPattern.h"
#include "engine/files/MemFile.h"
#include "engine/files/TempFolder.h"
#include "engine/files/TestPaths.h"
#include "engine/files/TextReader.h"

using namespace Tolm;

namespace {

std::string fixture(const std::string& name) { return testDataFolder() + "/files/" + name; }

// Together the lines need one to four bytes a character in UTF-8 and surrogate pairs in UTF-16,
// and the empty one must not be lost. The fixtures differ in encoding and mark only, so all are
// compared with this list.
const std::vector<WString> kFixtureLines = {u"alpha", u"zażółć gęślą jaźń", u"日本語 €", u"\U0001F600 and \U0001D11E", u"",
                                             u"last"};

// Reads bytes through a reader over a memory file, as readLines does.
std::vector<WString> linesOf(std::string bytes) {
    // The parameter is this function's own copy, and the memory file reads straight from it. It
    // outlives the reader declared below, which is why the bytes are taken by value.
    std::vector<WString> lines;
    TextReader reader;
    if (!reader.open(new MemFile(bytes.data(), static_cast<int32_t>(bytes.size()), 2, "mem"), true, TextReader::kDetect))
        return lines;
    WString line;
    while (!reader.atEnd()) {
        reader.readLine(line);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(TextReader, EveryEncodingReadsToTheSameLines) {
    for (const char* name : {"text-utf8.txt", "text-utf8-nomark.txt", "text-utf16le.txt", "text-utf16be.txt",
                             "text-utf32le.txt", "text-utf32be.txt"}) {
        std::vector<WString> lines;
        readLines(lines, fixture(name));
        EXPECT_EQ(lines, kFixtureLines) << name;
    }
}

// A line feed at the very end adds no empty line, while one in the middle does. Carriage returns
// vanish wherever they stand, so "b\rc" becomes "bc", and a zero character ends a line. Empty
// input and a lone mark give no lines at all. Cases with zero bytes pass their length, since the
// literal would otherwise end at the first zero.
TEST(TextReader, SplitsLinesAsDataFilesExpect) {
    const std::pair<std::string, std::vector<WString>> cases[] = {
        {"a\nb", {u"a", u"b"}},
        {"a\nb\n", {u"a", u"b"}},
        {"a\n\nb", {u"a", u"", u"b"}},
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"a\r\nb\rc\r\n", {u"a", u"bc"}},
        {std::string("a\0b\nc", 5), {u"a", u"b", u"c"}},
        {std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10), {u"a", u"b"}},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(linesOf(bytes), expected) << bytes;
    std::vector<WString> lines;
    readLines(lines, fixture("crlf-utf16le.txt"));
    EXPECT_EQ(lines, (std::vector<WString>{u"a", u"b"}));
}

TEST(TextReader, CharactersSplitAcrossChunksDecode) {
    // Chunks end after 512 bytes, then every 1,020: put each character across both kinds.
    const std::pair<std::string, WString> characters[] = {
        {"\xC3\xA9", u"é"}, {"\xE2\x82\xAC", u"€"}, {"\xF0\x9F\x98\x80", u"\U0001F600"}};
    for (const auto& [utf8, wide] : characters) {
        // The second boundary is 512 + 1,020 = 1,532. The bytes carry no mark, so an offset in the
        // string is also the offset in the file.
        for (size_t boundary : {size_t(512), size_t(1532)}) {
            // For the three-byte euro sign at 512 this tries 509, 510 and 511: first the character
            // ends exactly at the boundary, then two bytes and then one byte fall before it. The y
            // after it shows that decoding goes on correctly.
            for (size_t before = boundary - utf8.size(); before < boundary; ++before) {
                const std::string bytes = std::string(before, 'x') + utf8 + "y";
                const WString expected = WString(before, u'x') + wide + u"y";
                EXPECT_EQ(linesOf(bytes), std::vector<WString>{expected}) << before;
            }
        }
    }
}

TEST(TextReader, InvalidBytesNeitherOverrunNorStopTheReader) {
    // Continuation bytes with no lead fill whole chunks and produce nothing.
    std::string unled(3000, '\x80');
    unled += "x\ny";
    EXPECT_EQ(linesOf(unled), (std::vector<WString>{u"x", u"y"}));
    // A lead cut short by ASCII, a lead at the very end, a code beyond U+10FFFF.
    EXPECT_EQ(linesOf("a\xE2\x82" "b\n\xF7\xBF\xBF\xBF\n\xC3"), (std::vector<WString>{u"ab", WString(1, 0xFFFF)}));
    // UTF-32 beyond 16 bits becomes a pair; an odd byte at the end is dropped.
    EXPECT_EQ(linesOf(std::string("\xFF\xFE\0\0\x00\xF6\x01\0\x41", 9)), std::vector<WString>{u"\U0001F600"});
}

TEST(TextReader, ADefiniteEncodingMustAgreeWithTheMark) {
    std::string marked = "\xEF\xBB\xBFz";
    TextReader reader;
    // The bytes start with the UTF-8 mark while UTF-16 is demanded, so open refuses. The reader
    // then counts as being at the end, so a loop on atEnd() does not run.
    EXPECT_FALSE(reader.open(new MemFile(marked.data(), 4, 2, "m"), true, TextReader::kUtf16Le));
    EXPECT_TRUE(reader.atEnd());
    std::string plain("z\0", 2);
    // The same reader opens again after the refusal. Without a mark there is nothing to contradict
    // the demanded encoding, and the two bytes are one character.
    ASSERT_TRUE(reader.open(new MemFile(plain.data(), 2, 2, "p"), true, TextReader::kUtf16Le));
    EXPECT_EQ(reader.readLine(u"\n", false), u"z");
    EXPECT_FALSE(reader.open(nullptr, true, TextReader::kDetect));
}

TEST(TextReader, DelimiterSetsCanSkipEmptySlices) {
    std::string bytes = "key:a,,b c\n";
    TextReader reader;
    ASSERT_TRUE(reader.open(new MemFile(bytes.data(), static_cast<int32_t>(bytes.size()), 2, "d"), true, TextReader::kDetect));
    std::vector<WString> slices;
    while (!reader.atEnd()) slices.push_back(reader.readLine(u", \n", true));
    // The comma, the space and the line feed each end a slice, but the colon is not in the set, so
    // "key:a" stays whole. The empty slice between the two commas is skipped.
    EXPECT_EQ(slices, (std::vector<WString>{u"key:a", u"b", u"c"}));
}

TEST(LineFiles, NarrowAndArchiveReadersGiveTheSameLines) {
    BlobWriter writer;
    const std::string text = "first\r\nsecond caf\xC3\xA9\n";
    ASSERT_TRUE(writer.add("ls/script.txt", std::vector<uint8_t>(text.begin(), text.end())));
    Blob blob("ls.zip", writer.build(), nullptr);
    std::vector<WString> wide;
    // The entry is stored as ls/script.txt and found in spite of other case and a backslash.
    readBlobLines(wide, "LS\\Script.txt", blob);
    EXPECT_EQ(wide, (std::vector<WString>{u"first", u"second café"}));
    std::vector<std::string> narrow = {"kept"};
    readNarrowBlobLines(narrow, "ls/script.txt", blob);
    // A missing entry adds nothing and leaves the earlier lines in place, since these readers
    // append to the list they are given.
    readNarrowBlobLines(narrow, "ls/missing.txt", blob);
    // The two UTF-8 bytes C3 A9 become the single byte E9 in a narrow line.
    EXPECT_EQ(narrow, (std::vector<std::string>{"kept", "first", "second caf\xE9"}));

    testing::internal::CaptureStdout();
    std::vector<std::string> traced;
    readBlobLinesTraced(traced, "ls/script.txt", blob);
    // The traced reader prints its steps to standard output, with each line's index, 0 and 1 here,
    // between steps 3 and 4. The comparison is exact, tabs and trailing spaces included.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\t\t\t1\n\t\t\t2\n\t\t\t3\n\t\t\t\t0 \n\t\t\t\t1 \n\t\t\t4\n\t\t\t5\n");
    // The first narrow entry is "kept", which did not come from the archive, so the comparison
    // starts after it.
    EXPECT_EQ(traced, std::vector<std::string>(narrow.begin() + 1, narrow.end()));

    TempFolder dir;
    const std::string path = dir.write("n.txt", text);
    std::vector<std::string> fromDisk;
    EXPECT_TRUE(readNarrowLines(fromDisk, path));
    // Only what cannot be opened says so: an empty file is read, as no lines.
    EXPECT_FALSE(readNarrowLines(fromDisk, dir.file("missing.txt")));
    EXPECT_FALSE(readNarrowLines(fromDisk, dir.path()));
    EXPECT_TRUE(readNarrowLines(fromDisk, dir.write("empty.txt", "")));
    // Still just the two lines of n.txt: the failed calls and the empty file added nothing and
    // cleared nothing.
    EXPECT_EQ(fromDisk, traced);
    std::vector<WString> wideFromDisk;
    EXPECT_TRUE(readLines(wideFromDisk, path));
    EXPECT_FALSE(readLines(wideFromDisk, dir.file("missing.txt")));
    EXPECT_EQ(wideFromDisk.size(), 2u);
}

TEST(LineFiles, WriteLinesProducesExactBytesAndAppendsOnANewLine) {
    TempFolder dir;
    const std::string path = dir.file("out.txt");
    ASSERT_TRUE(writeLines(path, {u"a", u"b"}, false));
    // A new file starts with the UTF-8 mark, and line feeds stand between lines, not after the
    // last one.
    EXPECT_EQ(dir.read("out.txt"), "\xEF\xBB\xBF" "a\nb");
    ASSERT_TRUE(writeLines(path, {u"c"}, true));
    // Since the file does not end in a line feed, appending has to write one first, or the result
    // would be "bc" on one line.
    EXPECT_EQ(dir.read("out.txt"), "\xEF\xBB\xBF" "a\nb\nc");
    ASSERT_TRUE(writeLines(path, {}, true));
    // Appending no lines must not leave a lone line feed behind.
    EXPECT_EQ(dir.read("out.txt"), "\xEF\xBB\xBF" "a\nb\nc");
    ASSERT_TRUE(writeLines(dir.file("new.txt"), {u"x"}, true));
    // Appending to a file that does not exist creates it, but with neither a mark nor a leading
    // line feed.
    EXPECT_EQ(dir.read("new.txt"), "x");
    std::vector<WString> lines;
    readLines(lines, path);
    EXPECT_EQ(lines, (std::vector<WString>{u"a", u"b", u"c"}));
}

TEST(LineFiles, WrittenTextReadsBackTheSame) {
    TempFolder dir;
    std::vector<WString> written = kFixtureLines;
    // Half a pair has no valid UTF-8 form, so this holds only while the writer and the reader
    // treat such units alike. Replacing them on either side would change the text on a round trip.
    written.push_back(WString(1, 0xD800) + u"x" + WString(1, 0xDFFF));  // unpaired surrogates
    ASSERT_TRUE(writeLines(dir.file("round.txt"), written, false));
    std::vector<WString> read;
    readLines(read, dir.file("round.txt"));
    EXPECT_EQ(read, written);
}

TEST(LineFiles, AFailedWriteKeepsTheOldFileAndSaysSo) {
    TempFolder dir;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(writeLines(dir.file("no/such/folder.txt"), {u"a"}, false));
    // The message goes to standard output and names the path the caller gave, not that of a
    // temporary file.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not open " + dir.file("no/such/folder.txt") + "\n");
    // A folder cannot be replaced by a file: the rename fails and the folder stays.
    dir.write("busy/inside.txt", "keep");
    EXPECT_FALSE(writeLines(dir.file("busy"), {u"a"}, false));
    EXPECT_EQ(dir.read("busy/inside.txt"), "keep");
    // A temporary file is named with a dot, the target's name, another dot and a suffix. After the
    // failed rename no name that starts with ".busy" may remain.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".busy", 0), std::string::npos) << "temporary left behind";
}

namespace {

// A set, because a directory iterator promises no order.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The file a save in progress writes, looked for leftovers of itself while its temporary file
// is complete and not yet renamed.
std::string savingPath;
// The hook's argument is not used: the path comes from savingPath, which the test must set before
// it installs the hook.
void lookForLeftoversWhileSaving(const std::string&) { removeLeftoverTemporaries(savingPath); }

}  // namespace

TEST(LineFiles, LeftoversOfKilledSavesGoAndNothingElse) {
    TempFolder dir;
    const std::string path = dir.write("table.txt", "old");
    // SIGKILL gives the child no chance to clean up, so each round leaves one complete temporary
    // file and the old table untouched. The rounds must pick different names, or fewer than three
    // would be left.
    for (int kill = 0; kill < 3; ++kill)
        ASSERT_TRUE(KilledSave::killDuring([&] { (void)writeLines(path, {u"new"}, false); })) << kill;
    ASSERT_TRUE(KilledSave::killDuring([&] { (void)writeLines(dir.file("other.txt"), {u"x"}, false); }));
    std::set<std::string> left = namesIn(dir.path());
    ASSERT_EQ(left.size(), 5u) << "three of the table's temporary files and one of the other file";
    EXPECT_EQ(dir.read("table.txt"), "old");

    // Names that are not a temporary file of table.txt, and a folder of such a name.
    std::set<std::string> kept;
    // Each name misses the form by one thing: no leading dot, a suffix of five, seven or three
    // characters instead of six, a hyphen in the suffix, other case in the file name, or something
    // after the suffix.
    for (const char* name : {"table.txt.Ab12Cd", ".table.txt.Ab12C", ".table.txt.Ab12Cde", ".table.txt.Ab-2Cd",
                             ".table.txt.bak", ".Table.txt.Ab12Cd", ".table.txt.Ab12Cd.x"}) {
        dir.write(name, "x");
        kept.insert(name);
    }
    // "Folder" has six letters and so fits the form of a suffix. Only the fact that it is a folder
    // keeps it.
    std::filesystem::create_directory(dir.file(".table.txt.Folder"));
    kept.insert(".table.txt.Folder");
    // The temporary file of other.txt has to stay: clearing up after one file must not touch what
    // belongs to another.
    for (const std::string& name : left)
        if (name.rfind(".table.txt.", 0) != 0) kept.insert(name);
    kept.insert("table.txt");

    testing::internal::CaptureStdout();
    removeLeftoverTemporaries(path);
    const std::string logged = testing::internal::GetCapturedStdout();
    size_t removals = 0;
    for (size_t at = logged.find("left by a save"); at != std::string::npos; at = logged.find("left by a save", at + 1))
        ++removals;
    // One message is expected for each removed file, so the log shows exactly what was deleted.
    EXPECT_EQ(removals, 3u) << logged;
    EXPECT_EQ(namesIn(dir.path()), kept);
    EXPECT_EQ(dir.read("table.txt"), "old");
}

TEST(LineFiles, ASaveInProgressIsNoLeftover) {
    TempFolder dir;
    savingPath = dir.file("table.txt");
    // The hook runs when the temporary file is complete but not yet renamed, the moment at which
    // it looks just like a leftover. If the clean-up removed it, the rename would find nothing and
    // the save would fail.
    setBeforeReplaceHook(lookForLeftoversWhileSaving);
    const bool saved = writeLines(savingPath, {u"new"}, false);
    // The hook stays set beyond this call, so it is taken out before the checks; otherwise later
    // saves in the same process would run it too.
    setBeforeReplaceHook(nullptr);
    EXPECT_TRUE(saved);
    EXPECT_EQ(dir.read("table.txt"), "\xEF\xBB\xBF" "new");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"table.txt"});
}

// A pattern has to match only the start of the text, so "ab" matches "abc" and an empty pattern
// matches anything. A star captures up to the next pattern character, or the rest when it comes
// last. In "a**b" the first star stops at a star, so the text must contain one: "a*b" gives an
// empty capture and then "*", while "ab" fails.
TEST(MatchPattern, MatchesAndCapturesKeyedLines) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
        std::vector<std::string> captures;
    } cases[] = {
        {"TEXTURE_QUALITY_HIGH", "TEXTURE_QUALITY_HIGH*", true, {""}},
        {"TEXTURE_QUALITY_HIGHEST", "TEXTURE_QUALITY_HIGH*", true, {"EST"}},
        {"TEXTURE_QUALITY_LOW", "TEXTURE_QUALITY_HIGH*", false, {}},
        {"key:12;abc", "key:*;*", true, {"12", "abc"}},
        {"key:12", "key:*;*", false, {}},
        {"abc", "ab", true, {}},
        {"ab", "abc", false, {}},
        {"anything", "", true, {}},
        {"a*b", "a**b", true, {"", "*"}},
        {"ab", "a**b", false, {}},
        {"x=1 y=2", "x=* y=*", true, {"1", "2"}},
        {"Key:1", "key:*", false, {}},
    };
    for (const Case& c : cases) {
        // The entry put in beforehand shows two things: captures are appended, and a failed match
        // adds none, even where a first star had already matched, as for "key:12" with "key:*;*".
        std::vector<std::string> captures = {"earlier"};
        EXPECT_EQ(matchPattern(c.text, c.pattern, captures), c.matches) << c.text << " ~ " << c.pattern;
        std::vector<std::string> expected = {"earlier"};
        expected.insert(expected.end(), c.captures.begin(), c.captures.end());
        EXPECT_EQ(captures, expected) << c.text << " ~ " << c.pattern;
    }
    std::vector<WString> wide;
    EXPECT_TRUE(matchWidePattern(u"név:é;x", u"név:*;*", wide));
    EXPECT_EQ(wide, (std::vector<WString>{u"é", u"x"}));
    EXPECT_FALSE(matchWidePattern(u"név:é", u"név:*;*", wide));
    // The failed wide match also leaves the two earlier captures as they were.
    EXPECT_EQ(wide.size(), 2u);
}
