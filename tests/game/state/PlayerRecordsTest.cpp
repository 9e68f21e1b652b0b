// Player records: the mission record's text form, the profile's defaults, resets and slots,
// the upgrade capacities and the achievement definitions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "StateFixture.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/TuningIds.h"

namespace StateTest {
namespace {

using PlayerRecords = StateFixture;

// Gives each saved counter a different value, so that two fields swapped in writing or reading
// show up. The value grows by 1009 before it is stored: score gets 1006, timeSeconds 2015, and
// sniperBonuses, the tenth, 10087. The last three counters are not part of the text form and get
// small values of their own.
MissionRecord filledRecord() {
    MissionRecord r;
    r.unlocked = 1;
    r.completed = 0;
    int32_t MissionRecord::* const counters[] = {
        &MissionRecord::score, &MissionRecord::timeSeconds, &MissionRecord::kills, &MissionRecord::pistolKills,
        &MissionRecord::specialKills, &MissionRecord::headshots, &MissionRecord::hits, &MissionRecord::roundsShot,
        &MissionRecord::objectsDestroyed, &MissionRecord::sniperBonuses};
    int value = -3;
    for (auto counter : counters) r.*counter = (value += 1009);
    r.sniperShots = 5;
    r.sniperHits = 6;
    r.grenadesThrown = 7;
    return r;
}

TEST(MissionRecordText, ARoundTripKeepsSavedFieldsAndLeavesUnsavedCountersAlone) {
    const MissionRecord written = filledRecord();
    // The line already in the list shows that serialize appends: one line plus two flags and ten
    // counters makes 13, and the record starts at index 1.
    std::vector<Tolm::WString> lines{u"before"};
    written.serialize(lines);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[1], u"true");
    EXPECT_EQ(lines[2], u"false");
    EXPECT_EQ(lines[3], u"1006");

    MissionRecord read;
    // Values unlike the written 5, 6 and 7, so it shows whether parse touches the counters that
    // the text does not hold.
    read.sniperShots = 50;
    read.sniperHits = 60;
    read.grenadesThrown = 70;
    int index = 1;
    EXPECT_TRUE(read.parse(index, lines));
    EXPECT_EQ(index, 13);
    MissionRecord expected = written;
    expected.sniperShots = 50;
    expected.sniperHits = 60;
    expected.grenadesThrown = 70;
    EXPECT_EQ(read, expected);
}

TEST(MissionRecordText, FlagsReadWordsInAnyCaseOrNumbersAndShortListsReadZero) {
    struct Case {
        const char* name;
        std::vector<Tolm::WString> lines;
        int start;
        bool whole;
        uint8_t unlocked, completed;
        int32_t score, sniperBonuses;
    } cases[] = {
        {"numbers", {u"1", u"0", u"12abc", u"", u"", u"", u"", u"", u"", u"", u"", u"-4"}, 0, true, 1, 0, 12, -4},
        {"words", {u"TRUE", u"FaLsE", u"x", u"", u"", u"", u"", u"", u"", u"", u"", u"9"}, 0, true, 1, 0, 0, 9},
        {"two lines short", {u"true", u"true", u"77", u"", u"", u"", u"", u"", u"", u""}, 0, false, 1, 1, 77, 0},
        {"past the end", {u"true"}, 5, false, 0, 0, 0, 0},
        {"negative index", {u"true", u"true"}, -1, false, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a filled record, so a zero found afterwards was written by parse and is not
        // a default.
        MissionRecord r = filledRecord();
        int index = c.start;
        EXPECT_EQ(r.parse(index, c.lines), c.whole);
        // The index moves on by the full twelve lines even when some do not exist, so a caller's
        // position depends on the start alone.
        EXPECT_EQ(index, c.start + 12);
        EXPECT_EQ(r.unlocked, c.unlocked);
        EXPECT_EQ(r.completed, c.completed);
        EXPECT_EQ(r.score, c.score);
        EXPECT_EQ(r.sniperBonuses, c.sniperBonuses);
    }
}

// The record count is 2 * 12 + 4 = 28. Construction leaves every mission locked; it is the reset
// that unlocks the first mission, at index 22, and hands out the starting upgrades.
TEST_F(PlayerRecords, ANewProfileHoldsTwoCampaignsAndFourRecordsAndAResetUnlocksTheFirstMission) {
    useSampleData();
    ::testing::internal::CaptureStdout();
    // Constructed between the start and the end of the capture, so the expected line is the
    // constructor's own output.
    PlayerInfo info;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "resetujem playerinfo\n");
    PlayerProfile& profile = info.profile;
    ASSERT_EQ(profile.missions.size(), 28u);
    for (const MissionRecord& r : profile.missions) EXPECT_EQ(r.unlocked, 0) << "nothing unlocked yet";
    EXPECT_EQ(info.damage, -1);
    EXPECT_EQ(profile.achievements.size(), static_cast<size_t>(achievementCount()));
    EXPECT_GT(achievementCount(), 0) << "the sample definitions";
    EXPECT_EQ(profile.name, u"");

    // The values from here to the achievement flag differ from what a reset leaves, so each one
    // shows that its field is really put back.
    profile.missions[4].kills = 3;
    profile.upgrades[7] = {2, 2};
    profile.options.language = 2;
    profile.slot = 3;
    profile.achievements[1] = true;
    profile.reset(false);
    // The name comes from the fixture's text file, where the key "Gosc" stands for "Guest".
    EXPECT_EQ(profile.name, u"Guest");
    EXPECT_EQ(profile.slot, -1);
    EXPECT_EQ(profile.missions[4], MissionRecord{});
    EXPECT_EQ(profile.missions[22].unlocked, 1);
    EXPECT_EQ(profile.options, PlayerOptions{});
    EXPECT_EQ(profile.achievements, std::vector<bool>(static_cast<size_t>(achievementCount()), false));
    EXPECT_EQ(profile.upgrades[0], (Upgrade{1, 1}));
    EXPECT_EQ(profile.upgrades[1], (Upgrade{3, 1}));
    EXPECT_EQ(profile.upgrades[7], Upgrade{});
    EXPECT_EQ(profile.hiddenObjects[15], (HiddenObject{23, 0}));
    EXPECT_EQ(profile.armoryScreenFlags[0] + profile.armoryScreenFlags[1], 2);

    // Too few records for the first mission: nothing is unlocked, nothing is overrun.
    profile.missions.resize(22);
    profile.reset(true);
    for (const MissionRecord& r : profile.missions) EXPECT_EQ(r.unlocked, 0);
    // With 22 records the valid indices are 0 to 21; any other index gives a null pointer, which
    // callers have to check.
    EXPECT_EQ(profile.missionRecord(22), nullptr);
    EXPECT_EQ(profile.missionRecord(-1), nullptr);
}

TEST_F(PlayerRecords, WithoutTheSecondCampaignAProfileHoldsFourRecords) {
    // Written before the profile is constructed, because construction takes the number of records
    // from the tuning: 2 * 0 + 4 = 4.
    writeTuning("0", {"8", "8", "8", "8"});
    PlayerInfo info;
    EXPECT_EQ(info.profile.missions.size(), 4u);
    EXPECT_EQ(info.profile.missionRecord(22), nullptr);
}

TEST_F(PlayerRecords, ACampaignLengthBeyondTheCampaignsIsHeldToTwelve) {
    // The larger values would also overflow the record count: twice 1,500,000,000 is beyond a
    // 32-bit int. The limit is applied where the tuning value is read, so every reader gets 12.
    for (const char* value : {"13", "1500000000", "2147483647"}) {
        SCOPED_TRACE(value);
        writeTuning(value, {"8", "8", "8", "8"});
        EXPECT_EQ(Tolm::tuningInt(Tolm::kTuningMissionsPerCampaign), 12);
        PlayerInfo info;
        EXPECT_EQ(info.profile.missions.size(), 28u);
    }
}

// The first number of an upgrade is its kind (1 ammunition, 2 grenades, 4 health) and the second
// its level. The ammunition level picks one of the fixture's four tuning values 8, 12, 30 and 16,
// so level 3 gives 30 and level 4 only 16.
TEST_F(PlayerRecords, UpgradesGiveTheirCapacities) {
    struct Case {
        const char* name;
        std::vector<Upgrade> upgrades;
        int secondary, health, ammo;
    } cases[] = {
        {"none", {}, 1, 20, 8},
        {"grenades level 3", {{2, 3}}, 7, 20, 8},
        {"last grenade pair wins", {{2, 3}, {2, 1}}, 3, 20, 8},
        {"health level 1 changes nothing", {{4, 1}}, 1, 20, 8},
        {"health level 2", {{4, 2}}, 1, 23, 8},
        {"last health pair wins", {{4, 3}, {4, 2}, {4, 4}}, 1, 23, 8},
        {"ammunition levels 2 and 4", {{1, 2}, {1, 4}}, 1, 20, 16},
        {"ammunition level 3", {{1, 3}}, 1, 20, 30},
        {"ammunition level 1", {{1, 1}}, 1, 20, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerProfile profile;
        // Empties the whole array first, so that only the pairs of the case count.
        profile.upgrades.fill(Upgrade{});
        for (size_t i = 0; i < c.upgrades.size(); ++i) profile.upgrades[i] = c.upgrades[i];
        EXPECT_EQ(profile.secondaryCapacity(), c.secondary);
        EXPECT_EQ(profile.maxHealth(), c.health);
        EXPECT_EQ(profile.ammoCapacity(), c.ammo);
    }
    writeTuning("12", {"20", "12", "30", "16"});
    PlayerProfile profile;
    profile.upgrades.fill(Upgrade{});
    // Level 2 picks 12, which is below the base of 20, so the base is returned. The pair sits at
    // position 3 to show that upgrades are found anywhere in the array.
    profile.upgrades[3] = {1, 2};
    EXPECT_EQ(profile.ammoCapacity(), 20) << "never below the base value";
}

TEST_F(PlayerRecords, TakingASlotNamesTheProfileAndQueuesItsLoad) {
    // Lists slot 4 alone; slot 5 is within the list but unused, and 99 is outside it.
    profileSlots().slots[4] = {true, u"Mira"};
    PlayerProfile profile;
    profile.name = u"Old";
    // Left over from an earlier profile: taking a slot has to drop these flags and mark both files
    // as not loaded, so that they are read again for the new slot.
    profile.achievements.assign(2, true);
    profile.armoryScreenFlags[0] = profile.armoryScreenFlags[1] = 0;
    profile.assignSlot(4);
    EXPECT_EQ(profile.slot, 4);
    EXPECT_EQ(profile.name, u"Mira");
    EXPECT_EQ(profile.profileLoaded, 0);
    EXPECT_EQ(profile.achievementsLoaded, 0);
    EXPECT_EQ(profile.loadRetry, 0);
    EXPECT_TRUE(profile.achievements.empty());
    EXPECT_EQ(profile.armoryScreenFlags[0] + profile.armoryScreenFlags[1], 2);

    profile.assignSlot(5);
    EXPECT_EQ(profile.name, u"Mira") << "an unlisted slot keeps the name";
    // Marked as loaded so that the next call can show the difference: giving up the slot with -1
    // queues no load.
    profile.profileLoaded = 1;
    profile.assignSlot(-1);
    EXPECT_EQ(profile.slot, -1);
    EXPECT_EQ(profile.profileLoaded, 1);
    profile.assignSlot(99);
    EXPECT_EQ(profile.name, u"Mira");
    // The slot list is shared by the whole program, so the entry is removed for later tests.
    profileSlots() = ProfileList{};
}

// Pending saves are counted for each slot: two saves allow two consumptions, the third fails, and
// slot 3 is not affected.
TEST_F(PlayerRecords, SavedSlotsAreConsumedOneAtATime) {
    saveProfile(2, {});
    saveProfile(2, {});
    EXPECT_TRUE(consumeSavedSlot(2));
    EXPECT_TRUE(consumeSavedSlot(2));
    EXPECT_FALSE(consumeSavedSlot(2));
    EXPECT_FALSE(consumeSavedSlot(3));
}

// Only the quotes separate the fields, so commas, blanks or nothing at all may stand between them.
// Of the six lines the empty one, the one with two fields and the one without quotes are dropped,
// which leaves three.
TEST(AchievementFile, ThreeQuotedFieldsMakeADefinitionAndOtherLinesAreSkipped) {
    const std::vector<AchievementDef> defs = parseAchievementDefinitions({
        "\"Achievement QTE\", \"gold\", \"20\"",
        "",
        "\"Only\" \"two\"",
        "\"Achievement Rookie\"\"bronze\"\"x5\"",
        "\"Achievement Veteran\" \"silver\" \" -7 \"",
        "no quotes",
    });
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[0].name, u"Achievement QTE");
    EXPECT_EQ(defs[0].description, u"gold");
    EXPECT_EQ(defs[0].points, 20);
    EXPECT_EQ(defs[1].points, 0) << "points without digits";
    EXPECT_EQ(defs[2].points, -7);
}

TEST_F(PlayerRecords, DefinitionsAreReadFromTheDataFolderAndIndexedSafely) {
    // These are the two definitions written by the fixture; the first index past them is therefore
    // 2.
    ASSERT_EQ(achievementCount(), 2);
    EXPECT_EQ(achievementName(1), u"A two");
    EXPECT_EQ(achievementDescription(0), u"gold");
    EXPECT_EQ(achievementPoints(1), 5);
    EXPECT_EQ(achievementName(2), u"");
    EXPECT_EQ(achievementPoints(-1), 0);
    std::filesystem::remove("data/achievements");
    // The old definitions are cleared before loading, so none of them can be mistaken for the
    // result of the load.
    clearAchievementDefinitions();
    loadAchievementDefinitions();
    EXPECT_EQ(achievementCount(), 0) << "a missing file defines nothing";
}

TEST(PlayerColours, ComeFromTheTuningTableAndWhiteOutsideTheFour) {
    EXPECT_EQ(playerColour(0), Tolm::tuningPlayerColour(0));
    // 4 is the first index past the four players.
    EXPECT_EQ(playerColour(4), (Tolm::Vec4{1, 1, 1, 1}));
}

}  // namespace
}  // namespace StateTest
