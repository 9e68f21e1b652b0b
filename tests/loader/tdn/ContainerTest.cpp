/*
 * Checks how the 3DN container reader finds items and how it rejects broken files. The bytes start
 * with a 64-byte header and a section count, followed in a section by an item count and the items.
 * Good files come from ContainerWriter3DN and are then patched, while most bad ones are put
 * together by hand with putInt. Both kinds pass through readBytes, and a failed read has to leave
 * the container without sections.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "SceneFixture.h"
#include "engine/files/MemFile.h"
#include "loader/tdn/Container3DN.h"
#include "loader/tdn/Writer3DN.h"

namespace {

// The bytes and the file over them are gone when this returns, so the container the tests go on to
// query cannot depend on them.
bool readBytes(std::vector<uint8_t> bytes, Loader::Container3DN& out) {
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "c.3DN");
    return out.read(file);
}

// Appends the number lowest byte first. The cast to unsigned makes the shift plain for negative
// values: -5 becomes FB FF FF FF.
void putInt(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

TEST(Container3DN, LookupsFollowTheFileOrder) {
    Loader::ContainerWriter3DN w;
    const int s = w.addSection();
    w.addText(s, "name", "first");
    w.addText(s, "name", "second");
    w.addText(s, "empty", "");
    const float ten[] = {1.5f, 2.5f};
    w.addItem(s, "floats", ten, 8);
    w.addItem(s, "floats10", ten, 8);
    std::vector<uint8_t> bytes = w.bytes();
    std::memset(bytes.data(), 0, 64);  // an all-zero header reads like any other
    // Stretch "floats10" to 10 bytes: two whole floats and two bytes left over.
    bytes.push_back(0);
    bytes.push_back(0);
    // Counting back from the end: 2 added bytes, 8 bytes of floats and the 4-byte length, which
    // leaves the lowest byte of that length. This works only while "floats10" is the last item
    // written.
    const size_t lengthAt = bytes.size() - 2 - 8 - 4;
    bytes[lengthAt] = 10;

    Loader::Container3DN c;
    ASSERT_TRUE(readBytes(bytes, c));
    EXPECT_EQ(c.sectionCount(), 1);
    EXPECT_EQ(c.text(0, "name"), "first");
    EXPECT_EQ(c.text(0, "empty"), "");
    EXPECT_EQ(c.find(1, "name"), nullptr);   // section number equal to the count
    EXPECT_EQ(c.find(-1, "name"), nullptr);
    EXPECT_EQ(c.find(0, "nam"), nullptr);
    // The 9.0 shows that a successful read replaces the old contents rather than adding to them.
    std::vector<float> floats{9.0f};
    c.readFloats(0, "floats10", floats);
    EXPECT_EQ(floats, (std::vector<float>{1.5f, 2.5f}));
    c.readFloats(0, "missing", floats);
    EXPECT_EQ(floats.size(), 2u);  // a missing item keeps the destination
    int32_t word = 7;
    EXPECT_EQ(c.readWords(0, "missing", &word, 1), 0);
    EXPECT_EQ(word, 7);
}

TEST(Container3DN, UnnamedItemMatchesOnlyTheEmptyName) {
    Loader::ContainerWriter3DN w;
    const int s = w.addSection();
    w.addText(s, "name", "first");
    w.addText(s, "", "terminator only");  // name length 1: just the zero byte
    Loader::Container3DN c;
    ASSERT_TRUE(readBytes(TestFixture::withUnnamedItems(w.bytes()), c));
    const auto& items = c.sections()[0].items;
    // Two items were written, and withUnnamedItems put a third in front whose name has no bytes at
    // all. The last item's name is a lone zero byte, and nameOf must give "" for both forms.
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(items[0].name.empty());
    EXPECT_EQ(Loader::Container3DN::nameOf(items[0]), "");
    EXPECT_EQ(Loader::Container3DN::nameOf(items[1]), "name");
    EXPECT_EQ(Loader::Container3DN::nameOf(items[2]), "");
    // Two items match the empty name, and the first one wins.
    EXPECT_EQ(c.find(0, ""), &items[0]);
    EXPECT_EQ(c.text(0, "name"), "first");
    EXPECT_EQ(c.find(0, "nam"), nullptr);
}

// The name becomes part of the test's name, so it must be unique in the list and hold only
// letters, digits or underscores.
struct BadFile {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> header() { return std::vector<uint8_t>(64, 0); }

std::vector<BadFile> badFiles() {
    std::vector<BadFile> cases;
    cases.push_back({"ShortHeader", std::vector<uint8_t>(40, 0)});
    {
        auto b = header();
        putInt(b, -1);
        cases.push_back({"NegativeSectionCount", b});
    }
    {
        auto b = header();
        putInt(b, 0x7fffffff);  // two billion sections in a 68-byte file
        cases.push_back({"HugeSectionCount", b});
    }
    {
        auto b = header();
        putInt(b, 1);
        putInt(b, 1000000);  // items that cannot fit
        cases.push_back({"HugeItemCount", b});
    }
    {
        auto b = header();
        putInt(b, 1);
        putInt(b, 1);
        // The name length counts the terminator: "abcd" and its zero byte make 5. The name is
        // therefore valid, and only the data length is wrong.
        putInt(b, 5);
        b.insert(b.end(), {'a', 'b', 'c', 'd', 0});
        putInt(b, 1 << 30);  // data length past the end
        cases.push_back({"DataPastTheEnd", b});
    }
    {
        auto b = header();
        putInt(b, 1);
        putInt(b, 1);
        putInt(b, -5);
        cases.push_back({"NegativeNameLength", b});
    }
    {
        Loader::ContainerWriter3DN w;
        w.addText(w.addSection(), "name", "cut short");
        auto b = w.bytes();
        // The counts and lengths still describe the whole text, so the file runs out in the middle
        // of the last item's data.
        b.erase(b.end() - 3, b.end());
        cases.push_back({"TruncatedData", b});
    }
    return cases;
}

class Container3DNBadFile : public testing::TestWithParam<BadFile> {};

TEST_P(Container3DNBadFile, FailsAndStaysEmpty) {
    Loader::Container3DN c;
    EXPECT_FALSE(readBytes(GetParam().bytes, c));
    // Some of these files announce a section before they go wrong, and even then nothing half-read
    // may remain.
    EXPECT_EQ(c.sectionCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Loader, Container3DNBadFile, testing::ValuesIn(badFiles()),
                         [](const testing::TestParamInfo<BadFile>& info) { return info.param.name; });

}  // namespace
