// The game state's overlay through the run loop on the fake clock: the timed notices, players
// signed in and out as pads come and go, the wait for the main player's controller, and the
// control-schema notice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "audio/mixer/AudioTestFiles.h"
#include "game/gui/GuiFixture.h"
#include "game/menus/profile/SignInModul.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/Localisation.h"
#include "game/shell/ScreenResults.h"
#include "game/state/CommonAssets.h"
#include "game/state/NoWiiMoteModul.h"
#include "game/state/NotificationBubble.h"

namespace GuiTest {
namespace {

// Runs the overlay through whole screens: the set-up writes a layout and texts, loads them and
// lets sign-ins answer at once, and each test then queues pads, saves or notices and watches the
// shared GameState tick by tick. GameState, the controls and the pending saves outlive a single
// screen, so a test can run several screens in a row over the same players. Input is queued before
// a run and takes effect inside it.
class Overlay : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        // The first line gives the 1920 by 1080 space in which the layer rectangles below are
        // measured. The schema layer's y of 900 is what the notice's position is checked against
        // later.
        TolmTest::writeText(std::string(CommonAssets::kFolder) + "layers_JX.txt",
                            "1920, 1080, 0\n"
                            "layer s.png HELPER_SaveIcon 0 0 100 100\n"
                            "layer t.png HELPER_SaveText 100 0 400 100\n"
                            "layer c.png HELPER_ControlSchema 0 900 800 100\n"
                            "layer p.png HELPER_PressStart 0 1000 800 80\n");
        // The placeholder is replaced by the player's number counted from one, so player 0 reads
        // "Player 1 switched".
        TolmTest::writeText("data/localisation/en/texts.dat",
                            "\"Control Schema\" \"Player <player> switched\"\n\"SaveGame InfoPC\" \"Saving\"\n");
        TolmTest::writeText("data/localisation/en/letters.dat", "abc\n");
        // This load and the next read the files written above, so the writes have to come first.
        Tolm::localisation.load("en");
        CommonAssets::instance()->layout.load(CommonAssets::kFolder);
        SignInModul::instance()->answerWith(kResultDone, -1);
        // Pending saves are kept outside the fixture's objects; one left by an earlier test would
        // keep the save icon up for longer and change its tick counts.
        clearSavedSlots();
    }
    void TearDown() override {
        CommonAssets::instance(true);
        NoWiiMoteModul::instance(true);
        SignInModul::instance(true);
        clearSavedSlots();
        GuiFixture::TearDown();
    }
    // Runs the screen for the ticks, each tick updating the players before the check.
    static void runWithPlayers(GuiScreen& screen, int ticks, const std::function<void(int)>& check,
                               const uint8_t* mask = nullptr) {
        // The mask is captured as a pointer, so the caller's array has to live until the run ends.
        // Without a mask the array of zeros holds nobody back.
        runTicks(screen, ticks, [&screen, check, mask](int tick) {
            static constexpr uint8_t kNone[GameState::kPlayers] = {};
            GameState::instance()->updatePlayersMasked(&screen, mask != nullptr ? mask : kNone, 0, false);
            if (check) check(tick);
        });
    }
    // The pad on port 0 serves player 1, because the mouse already signs in player 0. A device of
    // 0 queues the disconnection.
    static void connectPad(bool on) {
        InputTest::queueConnect(0, on ? Tolm::kDevicePad : 0);
    }
};

// When a bubble first reaches full visibility, when its countdown has run out and when it
// has faded out again.
struct BubbleTimes {
    // -1 stands for an event not seen yet.
    int shown = -1;
    int closed = -1;
    int gone = -1;
};

// Called once a tick after the bubble's update. Each stage waits for the one before it and is
// recorded once; otherwise a bubble that has not appeared yet, inactive and invisible, would count
// as closed and gone on the first tick.
void follow(const NotificationBubble& bubble, int tick, BubbleTimes& times) {
    if (times.shown < 0 && bubble.visibility >= 1.0f) times.shown = tick;
    if (times.shown >= 0 && times.closed < 0 && bubble.active == 0) times.closed = tick;
    if (times.closed >= 0 && times.gone < 0 && bubble.visibility <= 0.0f) times.gone = tick;
}

TEST(NotificationBubbleTicks, FadesInThenCountsDownThenFadesOutWithoutEndTest) {
    NotificationBubble bubble;
    NotificationDesc desc;
    desc.countdownMs = 1000;
    EndTest base;  // never holds a display
    desc.endTest = &base;
    bubble.show(desc);
    BubbleTimes times;
    for (int tick = 1; tick <= 400; ++tick) {
        bubble.update();
        // The times are recorded after this check, so it still covers tick 101, on which full
        // visibility is reached: the countdown has not started even then.
        if (times.shown < 0) {
            EXPECT_EQ(bubble.countdownMs, 1000) << "no countdown while fading in, tick " << tick;
        }
        follow(bubble, tick, times);
    }
    // 0.01 a tick: a hundred float steps stop just short of 1, so the hundred-and-first
    // reaches it.
    EXPECT_EQ(times.shown, 101);
    EXPECT_EQ(times.closed, 202) << "100 ticks of countdown, the last to -1, then closed at once";
    // The fade-out takes as many ticks as the fade-in: 202 + 101 = 303.
    EXPECT_EQ(times.gone, 303);
    EXPECT_EQ(bubble.pulsePhase, 0.0f) << "never held";
}

// A single save leaves the display at the 101 ticks that a bubble with nothing to hold it also
// lasts; the second pending save holds it for one tick more, giving 102.
TEST_F(Overlay, TheSaveIconStaysOneTickLongerForEachPendingSave) {
    GameState* state = GameState::instance();
    state->players[0].active = 1;
    // The saves below go to slot 2, so the active player is given that slot.
    state->players[0].profile.slot = 2;
    BubbleTimes once, twice;
    GuiScreen screen;
    saveProfile(2, {});
    runWithPlayers(screen, 400, [&](int tick) { follow(state->saveBubble, tick, once); });
    // Had the bubble never appeared, both times would be -1 and their difference a meaningless 0.
    ASSERT_GT(once.closed, 0);
    EXPECT_EQ(once.closed - once.shown, 101) << "the countdown, then the end test lets go";
    EXPECT_EQ(state->saveBubble.image, CommonAssets::instance()->saveIcon);
    EXPECT_EQ(state->saveBubble.text, u"Saving");

    // The first run's 400 ticks leave room for the fade-out, so the second measurement starts with
    // a hidden bubble.
    GuiScreen again;
    saveProfile(2, {});
    saveProfile(2, {});
    runWithPlayers(again, 400, [&](int tick) { follow(state->saveBubble, tick, twice); });
    EXPECT_EQ(twice.closed - twice.shown, 102);
    // The overlay has used up both saves by itself; none is left to consume.
    EXPECT_FALSE(consumeSavedSlot(2));
}

TEST_F(Overlay, PadsSignTheirPlayersInAndOutUnlessMasked) {
    GameState* state = GameState::instance();
    GuiScreen masked;
    // A nonzero entry keeps that player from being signed in: the controls still see the pad, but
    // player 1 stays inactive.
    const uint8_t maskOne[GameState::kPlayers] = {0, 1, 0, 0};
    connectPad(true);
    runWithPlayers(
        masked, 20, [&](int) { EXPECT_EQ(state->players[1].active, 0); }, maskOne);
    EXPECT_EQ(PlayerControls::instance()->deviceType(1), kControlsPad);
    EXPECT_EQ(state->players[0].active, 1) << "the mouse signs player 0 in";

    GuiScreen open;
    // Set while the player is still signed out, to show that signing in does not start the
    // player's data afresh.
    state->players[1].reserveAmmoUsed = 7;
    runWithPlayers(open, 20, nullptr);
    EXPECT_EQ(state->players[1].active, 1);
    EXPECT_EQ(state->players[1].reserveAmmoUsed, 7) << "kept across the sign-in";

    GuiScreen leaving;
    connectPad(false);
    runWithPlayers(leaving, 20, nullptr);
    EXPECT_EQ(state->players[1].active, 0);
}

// Player 1 joins with the pad and becomes the main player, then loses the pad. The player update
// opens a waiting box above the screen, and the box ends only through the hook below, which plugs
// the pad in again.
TEST_F(Overlay, TheMainPlayersLostPadIsAwaitedAboveTheScreen) {
    GameState* state = GameState::instance();
    connectPad(true);
    GuiScreen joining;
    runWithPlayers(joining, 10, nullptr);
    ASSERT_EQ(state->players[1].active, 1);
    state->setMainPlayer(1);

    int waitingPasses = 0;
    // The hook also runs on the passes made while the box is open, when the per-tick check of the
    // screen underneath cannot help.
    onPass = [&](int) {
        const Modul* current = Modul::current();
        if (current == nullptr || current->name != "NoWiiMoteModul") return;
        // The equality queues the reconnection once. The count may go past 50, since the box still
        // needs a pass to notice the pad.
        if (++waitingPasses == 50) connectPad(true);
    };
    GuiScreen screen;
    connectPad(false);
    runWithPlayers(screen, 20, nullptr);
    EXPECT_GE(waitingPasses, 50) << "the box stays until the pad is back";
    EXPECT_EQ(state->mainPlayerIndex, 1);
    EXPECT_EQ(state->players[1].active, 1);
    EXPECT_EQ(guiFocusMode(-1), kGuiFocusMode) << "the main player is set again";
}

TEST_F(Overlay, TheSchemaNoticeLastsTwoSecondsWithOneOrTwoPlayers) {
    for (const bool twoPlayers : {false, true}) {
        SCOPED_TRACE(twoPlayers ? "two players" : "one player");
        GameState* state = GameState::instance();
        connectPad(twoPlayers);
        // Ten ticks let the pad's sign-in finish before the notice is queued.
        GuiScreen settle;
        runWithPlayers(settle, 10, nullptr);
        ASSERT_EQ(state->players[1].active, twoPlayers ? 1 : 0);

        // What pressing button 20 does: the notice of player 0 waits in the queue.
        state->players[0].schemaNoticeTimerMs = 0;
        state->schemaQueue.push_back(0);
        int first = -1, last = -1;
        GuiScreen screen;
        runWithPlayers(screen, 300, [&](int tick) {
            if (state->schemaNoticePlayer == 0) {
                if (first < 0) first = tick;
                last = tick;
            }
        });
        // At 10 ms a tick the notice is seen with its timer at 10, 20 and so on up to 1,990, which
        // makes 199 ticks.
        EXPECT_EQ(last - first + 1, 199) << "cleared on the tick its timer reaches 2,000 ms";
        EXPECT_EQ(state->schemaNoticeText, u"Player 1 switched");
        // The layout's y is mapped to the range -1 to 1: 900 / 1080 is 0.8333, doubled less one
        // 0.6667.
        EXPECT_NEAR(state->schemaNoticeRect.y, 1.0f * 900 / 1080 * 2 - 1, 1e-5f);
        EXPECT_EQ(state->schemaNoticeAlpha, 0.0f);
        // Each round needs fresh players and controls, or the first round's sign-ins would carry
        // over. The pointer to the state is dead after this, which is why the loop fetches it
        // again.
        GameState::instance(true);
        PlayerControls::instance(true);
    }
}

TEST_F(Overlay, ThePressStartBubbleShowsTheOldestMessage) {
    GameState* state = GameState::instance();
    state->pressStartQueue = {u"first", u"second", u"third"};
    // Passing true first cuts the queue down to "third", which is then the oldest message as well;
    // showing it takes it off the queue.
    state->tick(true);
    EXPECT_EQ(state->pressStartBubble.text, u"third") << "clear keeps only the newest";
    EXPECT_EQ(state->pressStartBubble.countdownMs, 2000);
    EXPECT_EQ(state->pressStartBubble.pulse, 0);
    EXPECT_TRUE(state->pressStartQueue.empty());
}

using OverlayDeathTest = Overlay;

TEST_F(OverlayDeathTest, ASchemaTextWithoutThePlayerPlaceholderStopsTheProgram) {
    // In this style the child process runs the test again from its start, so it builds its own
    // files and state instead of inheriting those of a forked parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TolmTest::writeText("data/localisation/en/texts.dat", "\"Control Schema\" \"Switched\"\n");
    Tolm::localisation.load("en");
    GameState* state = GameState::instance();
    state->players[0].active = 1;
    state->schemaQueue.push_back(0);
    // Only the child runs the block and exits; the text is matched against what it wrote to
    // standard error.
    EXPECT_EXIT(
        {
            PlayerControls::instance()->poll();
            GameState::instance()->updatePlayers(nullptr);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "Niepoprawna forma informacji o zmianie schematu sterowania");
}

}  // namespace
}  // namespace GuiTest
