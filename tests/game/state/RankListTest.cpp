// The rank list of the rank file: the four quoted fields of each line, short lines and
// indices outside the list.
#include <gtest/gtest.h>

#include <vector>

#include "engine/files/TempFolder.h"
#include "game/state/Ranks.h"

namespace {

// Fields are taken by their quotes, so the tab, the double blank and the trailing word change
// nothing. A line with two fields still makes an entry, with an empty title and threshold 0;
// "lots" has no digits and gives 0 too.
TEST(RankList, FieldsOfEachLineAndWhatShortLinesLeaveEmpty) {
    const std::vector<Tolm::WString> lines = {
        u"\"Rank 1\" \"Recruit\" \"Title 1\" \"0\"",
        u"\"Rank 2\"  \"Private\"\t\"Title 2\" \"15\" trailing",
        u"\"Rank 3\" \"Corporal\"",
        u"\"Rank 4\" \"Sergeant\" \"Title 4\" \"lots\"",
    };
    const struct {
        const char16_t *order, *rankName, *title;
        int threshold;
    } expected[] = {
        {u"Rank 1", u"Recruit", u"Title 1", 0}, {u"Rank 2", u"Private", u"Title 2", 15},
        {u"Rank 3", u"Corporal", u"", 0},       {u"Rank 4", u"Sergeant", u"Title 4", 0},
    };
    const std::vector<RankEntry> entries = parseRankEntries(lines);
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].order, expected[i].order) << i;
        EXPECT_EQ(entries[i].rankName, expected[i].rankName) << i;
        EXPECT_EQ(entries[i].title, expected[i].title) << i;
        EXPECT_EQ(entries[i].threshold, expected[i].threshold) << i;
    }
}

// An index outside the list is answered with an empty entry, so callers need no range check of
// their own.
TEST(RankList, AnIndexOutsideTheListGivesAnEmptyEntry) {
    TempFolder dir;
    const std::vector<RankEntry> entries = readRankEntries(dir.write("ranks.txt", "\"O\" \"N\" \"T\" \"5\"\n"));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(rankEntryAt(entries, 0).threshold, 5);
    // With one entry only index 0 is valid: the cases are just below, just past and far past it.
    for (int index : {-1, 1, 9}) {
        const RankEntry outside = rankEntryAt(entries, index);
        EXPECT_TRUE(outside.order.empty() && outside.rankName.empty() && outside.title.empty()) << index;
        EXPECT_EQ(outside.threshold, 0) << index;
    }
    // A file that does not exist gives an empty list, not a failure.
    EXPECT_TRUE(readRankEntries(dir.path() + "/missing.txt").empty());
}

}  // namespace
