// The gesture prompt on a live level: timing, answers, bonus, banner and what it draws.
#include <filesystem>

#include "AiFixture.h"
#include "engine/strings/WideNarrow.h"
#include "LevelFakeServices.h"
#include "game/combat/QuickTimeEvent.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

namespace SpawnTest {
namespace {

// Drives the one global gesture prompt through its life on a level: start, fade-in, waiting,
// answer or time-out, then the banner. Time passes only through run(), which moves the fixture's
// clock and updates the prompt, while press() and release() write the button states it reads.
// Outcomes are read from the prompt, the level's qteResult and the players' bonus entries, and
// drawing from a recording painter. Prompt, pictures and controls are shared globals, so setting
// up and tearing down must both restore them.
constexpr int kLeft = 0;

// Supplies a small layout for the Left gesture alone, with placeholder pictures, so most tests
// need no image files.
class QuickTimeEventTest : public AiFixture {
protected:
    void SetUp() override {
        AiFixture::SetUp();
        prompt.reset();
        level().setPainter(&painter);
        // -1 stands for no outcome yet. The tests below expect 0 after an answer and 1 after a
        // time-out.
        level().qteResult = -1;
        // Icons of the Left gesture, mouse set at x 100, pad set at x 300, each frame 10 lower.
        std::vector<std::string> lines = {"1920, 1080, 0"};
        for (int f = 1; f <= 4; ++f) {
            const std::string y = std::to_string(100 + 10 * f);
            lines.push_back("layer m.png HELPER_LeftMOUSE" + std::to_string(f) + " 100 " + y + " 40 40");
            lines.push_back("layer p.png HELPER_LeftPS3Pad" + std::to_string(f) + " 300 " + y + " 40 40");
        }
        lines.push_back("layer t.png HELPER_LeftTimer 500 100 60 20");
        lines.push_back("layer b.png HELPER_LeftTimeBar 500 130 200 20");
        lines.push_back("layer s.png HELPER_TooSlowText 0 800 400 50");
        lines.push_back("layer o.png HELPER_OnTimeText 0 900 400 50");
        quickTimeAssets().layout.loadLines("data/menu/qte_hud/", lines);
        // Pictures 0 to 3 are the mouse frames and 4 to 7 the pad frames; 8 is the timer and 9 the
        // time bar. Later checks identify what was drawn by these numbers.
        for (int f = 0; f < 4; ++f) {
            quickTimeAssets().icons[0][kLeft].push_back(fake(f));
            quickTimeAssets().icons[1][kLeft].push_back(fake(4 + f));
        }
        quickTimeAssets().timers[kLeft] = fake(8);
        quickTimeAssets().timeBars[kLeft] = fake(9);
    }
    void TearDown() override {
        release();
        // The pictures point into this fixture, which is about to be destroyed, so the global
        // lists must not keep them.
        for (auto& set : quickTimeAssets().icons)
            for (auto& frames : set) frames.clear();
        for (int g = 0; g < QuickTimeEvent::kGestures; ++g) quickTimeAssets().timers[g] = quickTimeAssets().timeBars[g] = nullptr;
        quickTimeAssets().winSound = quickTimeAssets().loseSound = nullptr;
        prompt.reset();
        PlayerControls::instance()->types[0] = 0;
        // The painter is a member of this fixture too, so the level has to let go of it before it
        // is destroyed.
        level().setPainter(nullptr);
        AiFixture::TearDown();
    }
    // Gives a distinct address to compare, not a real image: it must never be dereferenced, and i
    // must stay below 10, the size of images_.
    Tolm::Image* fake(int i) { return reinterpret_cast<Tolm::Image*>(&images_[i]); }
    // The button stays down over any number of ticks until release() clears it.
    void press(int player, int button = kButtonGestureLeft) { PlayerControls::instance()->current[player][button] = 1; }
    void release() {
        for (auto& buttons : PlayerControls::instance()->current)
            for (uint8_t& b : buttons) b = 0;
    }
    // Each pass is one 10 ms tick. The prompt receives the absolute clock, which runs on across
    // several prompts within a test.
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            clock += 0.01f;
            prompt.update(clock);
        }
    }
    void start(int gesture, int limitMs) { prompt.start(gesture, level(), clock, limitMs, 1, 5); }

    QuickTimeEvent& prompt = quickTimeEvent();
    LevelTest::RecordingPainter painter;
    float clock = 6.0f;

private:
    char images_[10] = {};
};

TEST_F(QuickTimeEventTest, AnUnansweredPromptTimesOutTooSlowWithItsBannerCycle) {
    start(kLeft, 1990);
    // The limit of 1990 ms is used up after 199 ticks, yet the prompt is still open after tick 200
    // and times out in tick 201.
    run(200);
    EXPECT_EQ(prompt.result, 0);
    EXPECT_EQ(prompt.state, 2);
    run(1);
    // The prompt and the level number their outcomes differently: a time-out is 2 here and 1 in
    // qteResult, an answer 1 here and 0 there.
    EXPECT_EQ(prompt.result, 2);
    EXPECT_EQ(prompt.state, 3);
    EXPECT_EQ(level().qteResult, 1);
    EXPECT_TRUE(bonuses(0).empty());

    // 0.2 s in (the time-out's own tick the first of them), 2 s held, 0.2 s out.
    int ticks[4] = {1, 1, 0, 0};
    // The guard ends the loop after 1000 ticks if the banner never closes, so a failure shows as
    // wrong counts rather than a hang.
    for (int guard = 0; prompt.bannerState != 0 && guard < 1000; ++guard) {
        ++ticks[prompt.bannerState];
        run(1);
    }
    EXPECT_EQ(ticks[1], 20);
    EXPECT_EQ(ticks[2], 200);
    EXPECT_EQ(ticks[3], 20);
    EXPECT_EQ(prompt.state, 0);
}

TEST_F(QuickTimeEventTest, AnswersAwardTheBonusOnlyForTimedPrompts) {
    struct Case {
        const char* name;
        int limitMs;
        std::vector<int> pressing;
        int waitTicks;
        bool bonus;
    };
    // Waiting 0 ticks presses during the fade-in and 60 after it, as the prompt is fully shown
    // from tick 40. A limit of 0 makes the prompt untimed.
    const Case cases[] = {{"while appearing", 1990, {0}, 0, true},
                          {"while shown", 1990, {0}, 60, true},
                          {"two players in one tick", 1990, {0, 1}, 10, true},
                          {"an untimed prompt", 0, {0}, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activatePlayers({0, 1});
        level().bonusEntries[0].clear();
        level().bonusEntries[1].clear();
        level().qteResult = -1;
        prompt.reset();
        start(kLeft, c.limitMs);
        run(c.waitTicks);
        for (int p : c.pressing) press(p);
        run(1);
        release();
        // The banner takes 20 + 200 + 20 = 240 ticks, so 300 see it out.
        run(300);
        for (int p = 0; p < 2; ++p) {
            const bool pressed = std::find(c.pressing.begin(), c.pressing.end(), p) != c.pressing.end();
            // With two players pressing in one tick, both get the bonus; a player who did not
            // press gets nothing.
            EXPECT_EQ(bonuses(p), c.bonus && pressed ? std::vector<std::string>{"QTEBONUS"} : std::vector<std::string>{})
                << "player " << p;
        }
        EXPECT_EQ(prompt.result, c.bonus ? 1 : 0);
        // An untimed prompt closes without reporting to the level, so qteResult keeps the -1 set
        // above.
        EXPECT_EQ(level().qteResult, c.bonus ? 0 : -1);
        EXPECT_EQ(prompt.bonusAwarded, c.bonus);
        EXPECT_EQ(prompt.state, 0);
        painter.clear();
        prompt.draw();
        EXPECT_TRUE(painter.texts.empty()) << "the banner is over, or never showed";
    }
}

// In a hot-seat turn the players waiting for theirs are out of play: the gesture of one of
// them neither answers the turn's prompt nor earns its bonus, and the turn's player still can.
TEST_F(QuickTimeEventTest, OnlyAPlayerInPlayAnswersThePrompt) {
    activatePlayers({0, 1});
    // Marks player 0 as out of play although activatePlayers has made both active.
    level().addExcepPlayers[0] = true;
    start(kLeft, 1990);
    run(10);
    press(0);
    run(1);
    release();
    // The ignored press must leave the prompt open, because player 1 answers this same prompt
    // next.
    EXPECT_FALSE(prompt.pressed);
    EXPECT_EQ(prompt.result, 0);
    EXPECT_EQ(level().qteResult, -1);
    EXPECT_TRUE(bonuses(0).empty());

    press(1);
    run(1);
    release();
    EXPECT_EQ(prompt.result, 1);
    EXPECT_EQ(level().qteResult, 0);
    EXPECT_EQ(bonuses(1), std::vector<std::string>{"QTEBONUS"});
    EXPECT_TRUE(bonuses(0).empty());
    level().addExcepPlayers[0] = false;
}

TEST_F(QuickTimeEventTest, TheMainPlayersDeviceChoosesTheIconSet) {
    struct Case {
        int device;
        const char16_t* helper;
        Tolm::Image* frame0;
    };
    for (const Case c : {Case{1, u"HELPER_LeftPS3Pad1", fake(4)}, Case{0, u"HELPER_LeftMOUSE1", fake(0)},
                         Case{2, u"HELPER_LeftMOUSE1", fake(0)}}) {
        SCOPED_TRACE(c.device);
        PlayerControls::instance()->types[0] = c.device;
        prompt.reset();
        // start() returns the device less one: 0 for the pad, -1 for device 0 and 1 for device 2.
        // The last two both draw the mouse set.
        EXPECT_EQ(prompt.start(kLeft, level(), clock, 1990, 0, 0), c.device - 1);
        // 24 of the 40 fade-in ticks, 0.6 of the way.
        run(24);
        painter.clear();
        prompt.draw();
        // Only the icon is drawn during the fade-in; timer and time bar join once the prompt is
        // fully shown.
        ASSERT_EQ(painter.images.size(), 1u);
        EXPECT_EQ(painter.images[0].image, c.frame0);
        // Over half faded in: the icon at full size in its helper, alpha 1.
        const Tolm::Rect helper = quickTimeAssets().layout.helperRect(c.helper);
        EXPECT_NEAR(painter.images[0].rect.x, helper.x, 1e-5f);
        EXPECT_NEAR(painter.images[0].rect.width, helper.width, 1e-5f);
        EXPECT_NEAR(painter.images[0].colour.w, 1.0f, 1e-4f);
    }
}

TEST_F(QuickTimeEventTest, TheTimeBarShrinksFromGreenThroughYellowToRed) {
    struct Case {
        float r;
        Tolm::Vec3 colour;
    };
    // Above half, green stays at 1 while red rises; below half, red stays at 1 while green falls.
    // At 0.25 green is 0.25 × 2 = 0.5.
    for (const Case c : {Case{1.0f, {0, 1, 0}}, Case{0.5f, {1, 1, 0}}, Case{0.0f, {1, 0, 0}}, Case{0.25f, {1, 0.5f, 0}}}) {
        const Tolm::Vec3 tint = QuickTimeEvent::timeBarColour(c.r);
        EXPECT_NEAR(tint.x, c.colour.x, 1e-6f) << c.r;
        EXPECT_NEAR(tint.y, c.colour.y, 1e-6f) << c.r;
        EXPECT_EQ(tint.z, 0.0f);
    }

    start(kLeft, 2000);
    run(100);  // shown since tick 40; 1000 ms of 2000 left
    painter.clear();
    prompt.draw();
    ASSERT_EQ(painter.images.size(), 3u);
    // The icon blinks through its frames, so the expected picture follows blinkFrame instead of
    // being fixed.
    EXPECT_EQ(painter.images[0].image, fake(prompt.blinkFrame));
    EXPECT_EQ(painter.images[1].image, fake(8));
    const auto& bar = painter.images[2];
    EXPECT_EQ(bar.image, fake(9));
    EXPECT_NEAR(bar.rect.width, quickTimeAssets().layout.helperRect(u"HELPER_LeftTimeBar").width / 2.0f, 1e-5f);
    // The picture is cropped by the same half as its rectangle, so the bar is cut off rather than
    // squeezed: 200 wide becomes 100.
    EXPECT_NEAR(bar.part.width, 0.5f, 1e-6f);
    EXPECT_NEAR(bar.colour.x, 1.0f, 1e-5f);
    EXPECT_NEAR(bar.colour.y, 1.0f, 1e-5f);
}

TEST_F(QuickTimeEventTest, AGestureOutsideTheFiveDrawsNothingAndStillTimesOut) {
    start(7, 500);
    // Holding every button shows that no input can answer a gesture without a button of its own.
    for (int b = 0; b < PlayerControls::kButtons; ++b) press(0, b);
    run(40);
    painter.clear();
    prompt.draw();
    EXPECT_TRUE(painter.images.empty());
    release();
    // 40 ticks and 20 more make 600 ms, past the limit of 500.
    run(20);
    EXPECT_EQ(prompt.result, 2);
    EXPECT_FALSE(prompt.pressed);
    painter.clear();
    prompt.draw();
    ASSERT_EQ(painter.texts.size(), 1u);
    EXPECT_EQ(painter.texts[0].font, u"AchievementInfoFont");
    // The gesture has no pictures, but the "too slow" banner does not depend on them and still
    // appears.
    EXPECT_EQ(painter.texts[0].rect.y, quickTimeAssets().layout.helperRect(u"HELPER_TooSlowText").y);
}

// The preload over the sample prompt copied into the working folder: every icon set, gesture
// and frame gets its picture, set 0 the timers, and both sounds are asked for.
TEST_F(QuickTimeEventTest, LoadAssetsRequestsEveryPictureThroughTheScreen) {
    namespace fs = std::filesystem;
    // This local path hides the fixture's run(), so the test cannot step the clock by that name.
    const fs::path run = TOLM_RUN_DIR;
    fs::create_directories("data/menu/qte_hud");
    fs::create_directories("data/sounds");
    for (const fs::directory_entry& e : fs::directory_iterator(run / "data/menu/qte_hud"))
        fs::copy_file(e.path(), fs::path("data/menu/qte_hud") / e.path().filename());
    for (const char* sound : {"_qte_win.wav", "_qte_lose.wav"})
        fs::copy_file(run / "data/sounds" / sound, fs::path("data/sounds") / sound);

    QuickTimeEvent::loadAssets(level());
    QuickTimeAssets& assets = quickTimeAssets();
    for (int set = 0; set < QuickTimeEvent::kIconSets; ++set)
        for (int g = 0; g < QuickTimeEvent::kGestures; ++g) {
            // SetUp has already put four placeholders into both Left lists, so loading must
            // replace them: appending would give eight.
            ASSERT_EQ(assets.icons[set][g].size(), 4u) << set << " " << g;
            for (Tolm::Image* frame : assets.icons[set][g]) EXPECT_NE(frame, nullptr) << set << " " << g;
        }
    EXPECT_NE(assets.icons[0][0][0], assets.icons[1][0][0]) << "mouse and pad pictures differ";
    for (int g = 0; g < QuickTimeEvent::kGestures; ++g) {
        EXPECT_NE(assets.timers[g], nullptr) << g;
        EXPECT_NE(assets.timeBars[g], nullptr) << g;
    }
    EXPECT_NE(assets.winSound, nullptr);
    EXPECT_NE(assets.loseSound, nullptr);
    EXPECT_TRUE(assets.layout.hasHelper(u"HELPER_JumpXBoxPad4"));
}

TEST(QuickTimeEventSample, TheSampleLayoutHasEveryHelperWithAPicture) {
    LayoutGUI layout;
    const std::string folder = std::string(TOLM_RUN_DIR) + "/data/menu/qte_hud/";
    layout.load(folder);
    const QuickTimeEvent& prompt = quickTimeEvent();
    std::vector<Tolm::WString> names = {u"HELPER_TooSlowText", u"HELPER_OnTimeText"};
    // Builds the names as gesture, device and frame run together, as in HELPER_JumpXBoxPad4.
    // Taking the parts from the prompt itself makes a new gesture or device demand its pictures
    // here too.
    for (const Tolm::WString& gesture : prompt.actionNames) {
        names.push_back(u"HELPER_" + gesture + u"Timer");
        names.push_back(u"HELPER_" + gesture + u"TimeBar");
        for (const Tolm::WString& device : prompt.deviceNames)
            for (const char16_t* frame : {u"1", u"2", u"3", u"4"}) names.push_back(u"HELPER_" + gesture + device + frame);
    }
    for (const Tolm::WString& name : names) {
        SCOPED_TRACE(Tolm::narrow(name));
        // Has to be an ASSERT, as the picture's path below only makes sense for a helper that
        // exists.
        ASSERT_TRUE(layout.hasHelper(name));
        EXPECT_TRUE(std::filesystem::exists(layout.layerImagePath(name)));
    }
}

// A retry from the checkpoint brings the prompt back as it was then: a prompt of the lost run
// neither lingers on the screen nor takes an answer, and one open at the checkpoint opens again.
TEST_F(QuickTimeEventTest, ARetryFromTheCheckpointBringsBackThePromptOfTheCheckpoint) {
    // Saved while no prompt is open, so the retry must close the one started next.
    level().saveCheckpoint();
    start(kLeft, 1990);
    run(50);
    level().continueFromCheckpoint = true;
    level().start();
    EXPECT_EQ(prompt.state, 0);
    press(0);
    // 250 ticks with the button held outlast the 1490 ms the lost prompt had left, so neither a
    // late answer nor a late time-out can go unnoticed.
    run(250);
    EXPECT_TRUE(level().bonusEntries[0].empty());
    EXPECT_EQ(prompt.bannerState, 0);
    EXPECT_EQ(level().qteResult, -1);
    release();

    start(kLeft, 1990);
    run(50);
    level().saveCheckpoint();
    // The prompt times out 151 ticks into this, and its banner is still up when the retry begins.
    run(250);
    EXPECT_EQ(level().qteResult, 1);
    level().continueFromCheckpoint = true;
    level().start();
    EXPECT_EQ(prompt.state, 2);
    // 50 ticks took 500 of the 1990 ms before the checkpoint. The fixture's clock is not turned
    // back, so the 2.5 seconds of the lost run must not be taken off.
    EXPECT_EQ(prompt.remaining, 1490);
    EXPECT_EQ(level().qteResult, -1);
    // The reopened prompt must also work, not just look open: an answer still wins and reaches the
    // level.
    press(0);
    run(1);
    EXPECT_EQ(prompt.result, 1);
    EXPECT_EQ(level().qteResult, 0);
}

}  // namespace
}  // namespace SpawnTest
