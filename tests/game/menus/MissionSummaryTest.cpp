// The mission summary on its sample layout: its values, the columns of absent players, the
// rank-up notices one after another, and the fade from black after a fresh load.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "game/menus/Fade.h"
#include "game/profiles/MissionRecord.h"
#include "game/shell/ScreenResults.h"

namespace ScreensTest {
namespace {

// Pins both text helpers to exact strings without loading a screen. Zero units ahead of the first
// used one are dropped and those after it stay, so 60 gives "1min 0s" and 3600 gives "1h 0min 0s";
// hours don't roll over into days, so 90061 gives "25h 1min 1s".
TEST(SummaryText, TimesAndAccuracy) {
    const struct {
        int seconds;
        const char16_t* shown;
    } times[] = {{0, u"0s"},        {59, u"59s"},           {60, u"1min 0s"},
                 {3600, u"1h 0min 0s"}, {3661, u"1h 1min 1s"}, {90061, u"25h 1min 1s"}};
    for (const auto& row : times) EXPECT_EQ(newMissionSummary::timeText(row.seconds), row.shown) << row.seconds;

    // The percentage is cut, not rounded: 2 of 3 gives 66. No rounds gives 0 instead of a division
    // by zero, and more hits than rounds stops at 100, so 12 of 2 doesn't show 600. With 30000000
    // hits, hits times 100 is 3000000000, past a 32-bit int's 2147483647, so the sum must not be
    // done in plain int.
    const struct {
        int hits, rounds, grenades;
        const char16_t* shown;
    } accuracy[] = {{0, 0, 0, u"0 %"}, {7, 10, 0, u"70 %"}, {2, 3, 0, u"66 %"},
                   // The throws are among the rounds already.
                   {7, 10, 4, u"70 %"}, {0, 0, 4, u"0 %"},
                   {30000000, 30000000, 0, u"100 %"}, {2147483647, 2147483647, 2147483647, u"100 %"},
                   // A record saved when every pellet of a shotgun round counted a hit, and one
                   // saved when a grenade's hit counted and its throw did not.
                   {12, 2, 0, u"100 %"}, {34, 33, 0, u"100 %"}};
    for (const auto& row : accuracy) {
        MissionRecord record;
        record.hits = row.hits;
        record.roundsShot = row.rounds;
        record.grenadesThrown = row.grenades;
        EXPECT_EQ(newMissionSummary::accuracyText(record), row.shown) << row.hits << "/" << row.rounds;
    }
}

class Summary : public ScreensFixture {
protected:
    // Each test starts from a freshly loaded summary. Mission id 22 counts from zero, so the title
    // label reads "Mission 23".
    void SetUp() override {
        ScreensFixture::SetUp();
        loadScreen(*CommonAssets::instance());
        summary = newMissionSummary::instance();
        loadScreen(*summary);
        summary->missionId = 22;
    }
    // Runs the summary; it ends at the pass given unless it ended before.
    Tolm::WString runUntil(int lastPass, const std::function<void(int)>& each = nullptr) {
        // The optional callback sees each tick's number, which lets a test press, click or record
        // at a chosen moment; what the run answered is handed back.
        return runScreen(*summary, lastPass, [this] { return summary->run(menuManagerModul::instance(), true, false); },
                         each)
            .answer;
    }
    guiLabel* label(const char16_t* name) { return element<guiLabel>(summary->layout, name); }

    newMissionSummary* summary = nullptr;
};

// The 120 passes outlast the roughly 90 ticks that the black fade and the table's rise take, so
// the panel is fully in when its values are read. Player 2 has a score but was never made active.
TEST_F(Summary, OnePlayerShowsTheFirstColumnOnly) {
    PlayerInfo& player = GameState::instance()->players[0];
    player.mission.score = 1200;
    player.mission.timeSeconds = 75;
    player.mission.kills = 9;
    GameState::instance()->players[1].mission.score = 77;
    runUntil(120);
    EXPECT_EQ(label(u"LABEL_Name")->text(), u"Mission 23");
    EXPECT_EQ(label(u"LABEL_PointsP1")->text(), u"1200");
    EXPECT_EQ(label(u"LABEL_TimeP1")->text(), u"1min 15s");
    EXPECT_EQ(label(u"LABEL_RankP1")->text(), u"Rct.") << "the title of the first rank, from the sample texts";
    EXPECT_EQ(label(u"LABEL_AccuracyP1")->text(), u"0 %") << "no shot";
    // Deaths stay blank here, not "0", unlike the accuracy above.
    EXPECT_EQ(label(u"LABEL_DeathsP1")->text(), u"");
    EXPECT_EQ(label(u"LABEL_PointsP2")->text(), u"77") << "filled though absent";
    EXPECT_EQ(summary->panelVisibility, 1.0f);
    EXPECT_EQ(label(u"LABEL_PointsP1")->alphaMultiplier, 1.0f);
    // An absent player's column is hidden by its alpha alone. Its texts are still written, so a
    // test for absence has to look at alphaMultiplier and not at the text.
    for (const char16_t* absent : {u"LABEL_PointsP2", u"LABEL_Player3", u"LABEL_RankP4"})
        EXPECT_EQ(label(absent)->alphaMultiplier, 0.0f) << Tolm::narrow(absent);
    EXPECT_EQ(element<guiCanvas>(summary->layout, u"CANVAS_Player2")->alphaMultiplier, 0.0f);
    EXPECT_EQ(element<guiCanvas>(summary->layout, u"CANVAS_Player1")->alphaMultiplier, 1.0f);
}

TEST_F(Summary, RankUpNoticesComeOneAfterAnother) {
    summary->setRankUpNotices({u"First up", u"Second up"});
    // Without the black fade the first notice is up within three ticks, which the check on its
    // start below relies on.
    summary->fadeIn = false;
    std::vector<std::pair<int, Tolm::WString>> shown;
    Tolm::WString last;
    runUntil(700, [&](int tick) {
        const NotificationBubble& bubble = summary->noticeBubble;
        // A notice is recorded when the text changes while the bubble is active, so the two texts
        // must differ to be counted separately.
        if (bubble.active != 0 && bubble.text != last) {
            last = bubble.text;
            shown.emplace_back(tick, bubble.text);
        }
    });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].second, u"First up");
    EXPECT_EQ(shown[1].second, u"Second up");
    EXPECT_LE(shown[0].first, 3);
    // At 10 ms a tick, 2000 ms are 200 ticks; a smaller gap would mean the second notice cut the
    // first one short.
    EXPECT_GE(shown[1].first - shown[0].first, 200) << "the first one's 2000 ms, then its fade";
    EXPECT_FALSE(summary->noticesPending);
}

TEST_F(Summary, FadesFromBlackOnlyAfterAFreshLoad) {
    // The order of the two cases matters: the first run follows the load in SetUp and uses up its
    // fade, and the second runs the same instance without loading it again.
    for (bool fresh : {true, false}) {
        bool faded = false;
        runUntil(20, [&](int) { faded = faded || Modul::current() == Fade::instance(); });
        EXPECT_EQ(faded, fresh);
    }
}

// The flag is set before the run starts, yet the answer waits for the table. The callback
// overwrites answeredAt every tick, so it ends up holding the last tick before the answer; 400 is
// only the limit for a run that never answers.
TEST_F(Summary, TheMainPlayerChangedFlagAnswersOnceTheTableIsIn) {
    GameState::instance()->mainPlayerChanged = 1;
    int answeredAt = -1;
    EXPECT_EQ(runUntil(400, [&](int tick) { answeredAt = tick; }), kResultMainPlayerChanged);
    EXPECT_NEAR(answeredAt, 40 + 50, 3) << "its fade from black, then 0.025 a tick up to 1";
}

TEST_F(Summary, ContinueInEitherMode) {
    // Pointer mode: a click on the button once the table is in.
    int clickedAt = -1;
    summary->fadeIn = false;
    EXPECT_EQ(runUntil(400,
                       [&](int tick) {
                           // Tick 150 is well after the table is in; setting the flag directly
                           // leaves the pointer out of this case.
                           if (tick == 150) {
                               element<guiButton>(summary->layout, u"BTN_Continue")->clicked = true;
                               clickedAt = tick;
                           }
                       }),
              kResultPlay);
    // Shows that the run lasted until the click and wasn't ended by something earlier.
    EXPECT_EQ(clickedAt, 150);
    // Focus mode: a fresh press of select.
    padAsMainPlayer();
    EXPECT_EQ(runUntil(400,
                       [&](int tick) {
                           // The press comes after the table is in, so select goes down while the
                           // screen is taking input, and it is let go four ticks later.
                           if (tick == 60) pad(kPadSelect, true);
                           if (tick == 64) pad(kPadSelect, false);
                       }),
              kResultPlay);
}

}  // namespace
}  // namespace ScreensTest
