// The sign-in screen on the sample layout, run by the real run loop on the fake clock and
// driven by scripted mouse clicks, typing and pad controls, with the profiles in a fresh
// saved-games folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "game/menus/ScreenScript.h"
#include "game/menus/DataHome.h"
#include "game/menus/LetterSet.h"
#include "game/menus/profile/SignInModul.h"
#include "engine/files/TempFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/profiles/ProfileFiles.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/PushedInput.h"
#include "game/shell/ScreenResults.h"

namespace {

using ScreenTest::ScreenScript;

class SignInScreen : public MenusTest::MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        home_ = std::make_unique<DataHome>();
        resetProfileList();
        screen = SignInModul::instance();
        screen->stopAnswering();
        screen->load();
        PopupModulInstance::instance()->load();
        Tolm::backgroundLoader().setPaused(false);
        ASSERT_TRUE(Tolm::Test::eventually(
            [&] { return screen->isLoaded() && PopupModulInstance::instance()->isLoaded(); }));
        script.install();
    }
    void TearDown() override {
        setProfileFileFaults({});
        resetProfileList();
        home_.reset();
        MenusFixture::TearDown();
    }
    Tolm::WString run(int player, int& slot) {
        Tolm::WString result;
        MenusTest::Counting parent;
        screen->show(result, player, slot, true, &parent, true, 0);
        EXPECT_EQ(parent.updates, 0) << "the caller's screen is drawn, not updated";
        return result;
    }
    std::vector<std::pair<int, Tolm::WString>> used() {
        std::vector<std::pair<int, Tolm::WString>> list;
        profileSlots(list);
        return list;
    }
    std::vector<std::string> profileFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_->folder.path()))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        return names;
    }
    const LayoutGUI& layout() const { return screen->layout; }
    bool shown(const char16_t* element) const { return layout().element(element)->isShown(); }
    // The bytes of a saved profile file.
    std::string savedBytes(const std::string& file) const {
        std::ifstream in(home_->savedFile("profiles/" + file), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::unique_ptr<DataHome> home_;
    SignInModul* screen = nullptr;
    ScreenScript script;
};

TEST_F(SignInScreen, TheGuestAloneWithoutProfilesReadsNoFile) {
    script.click(layout(), u"BTN_P1").click(layout(), u"BTN_SELECT");
    int slot = 7;
    EXPECT_EQ(run(0, slot), kResultDone);
    EXPECT_EQ(slot, -1);
    EXPECT_TRUE(script.done());
    ASSERT_EQ(screen->rows.size(), 1u);
    EXPECT_EQ(screen->rows[0].second, u"Guest");
    EXPECT_EQ(screen->scrollOffset, 0);
    EXPECT_TRUE(profileFiles().empty());
    EXPECT_TRUE(screen->takenSlots.empty());
}

// A language whose texts lack the hint keys shows "NULL" on every button; Select still
// chooses the highlighted row, and Back (the same button in the name entry) still leaves the
// entry.
TEST_F(SignInScreen, ALanguageWithoutTheHintTextsStillSelectsAndLeavesTheNameEntry) {
    Tolm::localisation.load("no-such-language");
    ASSERT_EQ(Tolm::localisation.text(u"PC_Back"), Tolm::localisation.text(u"PC_Wybierz"));
    script.click(layout(), u"BTN_NEW")
        .then([&] { return screen->entryRows != -1 && layout().element(u"LABEL_Info")->isShown(); }, [] {})
        .click(layout(), u"BTN_SELECT")
        .then([&] { EXPECT_EQ(screen->entryRows, -1) << "Back left the name entry"; })
        .click(layout(), u"BTN_P1")
        .click(layout(), u"BTN_SELECT");
    int slot = 7;
    EXPECT_EQ(run(0, slot), kResultDone);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(slot, -1);
    EXPECT_TRUE(used().empty());
}

TEST_F(SignInScreen, KeyboardEntryKeepsTenLettersOfTheSetAndTheNewProfileIsChosen) {
    // A leading blank and letters outside the set are refused; the eleventh letter too.
    script.click(layout(), u"BTN_NEW")
        .then([&] { return layout().element(u"LABEL_Info")->isShown(); }, [] {})
        .type(u" A#,C DEFGHIJKL")
        .then([&] { EXPECT_EQ(screen->typedName, u"AC DEFGHIJ"); })
        .then([] {
            // The last letter and Enter reach the screen in the same tick.
            for (char16_t c : std::u16string(u"\bK")) {
                Tolm::InputEvent event;
                event.kind = Tolm::kInputCharacter;
                event.character = c;
                Tolm::inputQueue().push(event);
            }
            InputTest::queueKey(13, true);
        })
        .then([] { InputTest::queueKey(13, false); })
        .then([&] { EXPECT_EQ(screen->entryRows, -1) << "the name was confirmed"; })
        .click(layout(), u"BTN_SELECT");
    int slot = -1;
    EXPECT_EQ(run(0, slot), kResultDone);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(slot, 0);
    ASSERT_EQ(used().size(), 1u);
    EXPECT_EQ(used()[0].second, u"AC DEFGHIK");
    EXPECT_EQ(GameState::instance()->players[0].profile.name, u"AC DEFGHIK");
    EXPECT_EQ(screen->takenSlots, std::vector<int>{0});
    EXPECT_EQ(GameState::instance()->mainPlayerIndex, 0);
}

// A letter beyond 16 bits arrives as two typed units and is one letter of the name: taken
// whole when the set holds it, refused whole when not, counted once against the ten letters
// and taken back whole. Its high half alone matches the start of a letter of the set.
TEST_F(SignInScreen, ALetterBeyondSixteenBitsIsTypedCountedAndTakenBackWhole) {
    MenusTest::useLetterSet("AB\xF0\x9D\x90\x80 ");  // A, B, U+1D400 and a blank
    const Tolm::WString bold = u"\U0001D400";
    script.newProfile(layout(), u"A\U0001D400\U0001D401B" + bold + bold + bold + bold + bold + bold + bold + bold + u"\b")
        .then([&] { return screen->entryRows == -1; }, [] {})
        .click(layout(), u"BTN_SELECT");
    int slot = -1;
    EXPECT_EQ(run(0, slot), kResultDone);
    EXPECT_TRUE(script.done());
    const Tolm::WString expected = u"A" + bold + u"B" + bold + bold + bold + bold + bold + bold;
    ASSERT_EQ(used().size(), 1u);
    EXPECT_EQ(used()[0].second, expected) << "ten letters were typed, the last taken back";
    resetProfileList();
    ASSERT_EQ(used().size(), 1u);
    EXPECT_EQ(used()[0].second, expected) << "read back from the file";
}

// On the letter wheel a letter beyond 16 bits is one step, and the blinking cursor stands in
// for the whole of it.
TEST_F(SignInScreen, TheLetterWheelStepsOverALetterBeyondSixteenBitsWhole) {
    MenusTest::useLetterSet("A\xF0\x9D\x90\x80" "B");
    InputTest::queueConnect(0, Tolm::kDevicePad);
    InputTest::drain();
    PlayerControls::instance()->poll();
    GameState::instance()->players[1].active = 1;
    constexpr int kSlot = 0, kUp = 4, kDown = 5, kRight = 3, kNew = 6;
    const Tolm::WString bold = u"\U0001D400";
    const auto caption = [&] { return dynamic_cast<guiButton*>(layout().element(u"BTN_P1"))->caption(); };
    script.then([&] { return layout().element(u"BTN_P1")->isShown(); }, [] {})
        .padPress(kSlot, kNew)
        .padPress(kSlot, kDown)
        .then([&] { EXPECT_EQ(screen->typedName, bold); })
        .padPress(kSlot, kUp)
        .padPress(kSlot, kUp)
        .then([&] { EXPECT_EQ(screen->typedName, u"B") << "back from the first letter to the last"; })
        .padPress(kSlot, kRight)
        .padPress(kSlot, kDown)
        .then([&] { EXPECT_EQ(screen->typedName, u"B" + bold); })
        .then([&] { return caption().find(u'_') != Tolm::WString::npos; },
              [&] { EXPECT_EQ(caption(), u"B_"); })
        .then([] { InputTest::queueConnect(0, 0); });
    int slot = 3;
    EXPECT_EQ(run(1, slot), u"CANCEL");
    EXPECT_TRUE(script.done());
}

// Letters typed before the name entry began (on an earlier screen, or while browsing the
// rows) are not part of the name.
TEST_F(SignInScreen, LettersTypedBeforeTheNameEntryAreNotInTheName) {
    script.type(u"wasd").then([&] { return shown(u"BTN_NEW"); }, [] {}).type(u"wdd");
    script.newProfile(layout(), u"Zed").then([&] { return screen->entryRows == -1; }, [] {}).click(layout(), u"BTN_SELECT");
    int slot = -1;
    EXPECT_EQ(run(0, slot), kResultDone);
    EXPECT_TRUE(script.done());
    ASSERT_EQ(used().size(), 1u);
    EXPECT_EQ(used()[0].second, u"Zed");
}

// A "Yes" that cannot empty the profile file (the disk is full) deletes nothing, and the
// profile keeps its row.
TEST_F(SignInScreen, DeleteAsksFirstAndNoKeepsTheProfile) {
    const struct {
        const char* label;
        const char16_t* answer;
        bool diskFull;
        size_t left;
    } cases[] = {
        {"No", u"BTN_RIGHT", false, 2u}, {"Yes", u"BTN_LEFT", false, 1u}, {"Yes, disk full", u"BTN_LEFT", true, 2u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        resetProfileList();
        std::filesystem::remove_all(home_->folder.path() + "/Brackwell");
        ASSERT_EQ(createProfile(u"ANN"), 0);
        ASSERT_EQ(createProfile(u"BOB"), 1);
        if (c.diskFull) setProfileFileFaults({nullptr, [](const std::string&) { return true; }});
        ScreenScript local;
        const LayoutGUI& popup = PopupModulInstance::instance()->layout;
        local.click(layout(), u"BTN_P2")
            .then([&] { return screen->highlightedRow == 1; }, [] {})
            .click(layout(), u"BTN_DELETE")
            .click(popup, c.answer)
            .then([&] { return Modul::current() == screen; }, [] {})
            .then([&] { EXPECT_EQ(shown(u"BTN_P3"), c.left == 2u) << "the last row goes only with a profile"; })
            .click(layout(), u"BTN_P1")
            .click(layout(), u"BTN_SELECT");
        local.install();
        int slot = 5;
        EXPECT_EQ(run(0, slot), kResultDone) << c.label;
        EXPECT_TRUE(local.done()) << c.label;
        EXPECT_EQ(slot, -1);
        const auto left = used();
        ASSERT_EQ(left.size(), c.left) << c.label;
        EXPECT_EQ(left.back().second, u"BOB") << c.label;
        setProfileFileFaults({});
    }
}

TEST_F(SignInScreen, AProfileHeldByOnePlayerIsNotListedForAnother) {
    ASSERT_EQ(createProfile(u"ANN"), 0);
    ASSERT_EQ(createProfile(u"BOB"), 1);
    script.click(layout(), u"BTN_P2").click(layout(), u"BTN_SELECT");
    int slot = -1;
    ASSERT_EQ(run(0, slot), kResultDone);
    EXPECT_EQ(slot, 0);
    ASSERT_EQ(screen->fillRows(), 2);
    EXPECT_EQ(screen->rows[1].second, u"BOB") << "ANN is held by player 1";
    screen->releaseProfileSlot(0);
    ASSERT_EQ(screen->fillRows(), 3);
    EXPECT_EQ(screen->rows[1].second, u"ANN");
}

// A profile whose file cannot be read is played as a guest: the screen reports the guest,
// and the slot is not held, so the profile is offered again (once its file can be read).
TEST_F(SignInScreen, AProfileThatCannotBeReadIsAGuestAndStaysOnTheList) {
    ASSERT_EQ(createProfile(u"ANN"), 0);
    const std::string path = home_->savedFile("profiles/00.prof");
    setProfileFileFaults({[&](const std::string& p) { return p == path; }, {}});
    script.click(layout(), u"BTN_P2").click(layout(), u"BTN_SELECT");
    int slot = 7;
    EXPECT_EQ(run(0, slot), kResultDone);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(slot, -1) << "played as a guest";
    EXPECT_EQ(GameState::instance()->players[0].profile.slot, -1);
    EXPECT_TRUE(screen->takenSlots.empty()) << "nobody holds ANN";
    setProfileFileFaults({});
    ASSERT_EQ(screen->fillRows(), 2);
    EXPECT_EQ(screen->rows[1].second, u"ANN");
}

// A pad player spells on the letter wheel; unplugging the pad cancels the screen.
TEST_F(SignInScreen, TheLetterWheelWrapsAndADetachedPadCancels) {
    InputTest::queueConnect(0, Tolm::kDevicePad);
    InputTest::drain();
    PlayerControls::instance()->poll();
    GameState::instance()->players[1].active = 1;
    constexpr int kSlot = 0, kUp = 4, kDown = 5, kRight = 3, kLeft = 2, kNew = 6;
    const Tolm::WString letters = Tolm::localisation.letters();
    script.then([&] { return layout().element(u"BTN_P1")->isShown(); }, [] {})
        .padPress(kSlot, kNew)
        .padPress(kSlot, kUp)
        .then([&] { EXPECT_EQ(screen->typedName, letters.substr(letters.size() - 1)) << "back from the first letter"; })
        .padPress(kSlot, kRight)
        .padPress(kSlot, kDown)
        .padPress(kSlot, kDown)
        .then([&] {
            EXPECT_EQ(screen->wheelPosition, 1);
            EXPECT_EQ(screen->typedName, letters.substr(letters.size() - 1) + u"C");
        });
    for (int i = 0; i < 9; ++i) script.padPress(kSlot, kRight);
    script.then([&] {
              EXPECT_EQ(screen->wheelPosition, 0) << "right from position 9 wraps to 0";
              EXPECT_EQ(screen->typedName.size(), 10u);
          })
        .padPress(kSlot, kLeft)
        .then([&] { EXPECT_EQ(screen->wheelPosition, 9); })
        .then([] { InputTest::queueConnect(0, 0); });
    int slot = 3;
    EXPECT_EQ(run(1, slot), u"CANCEL");
    EXPECT_TRUE(script.done());
    EXPECT_EQ(slot, -1);
    EXPECT_TRUE(used().empty()) << "nothing was confirmed";
    EXPECT_EQ(GameState::instance()->mainPlayerIndex, 0) << "the previous main player is back";
}

// Nine profiles with the last held by another player: the guest and eight rows leave a row
// free, but no slot. Neither BTN_NEW nor pad X starts a name that could not be made.
TEST_F(SignInScreen, NineProfilesOfferNoNewOne) {
    for (int i = 0; i < 9; ++i) ASSERT_EQ(createProfile(u"P" + Tolm::widen(std::to_string(i))), i);
    screen->takenSlots = {8};
    script.then([&] { return shown(u"BTN_P9"); }, [] {}, 40)
        .then([&] { EXPECT_TRUE(layout().element(u"BTN_NEW")->isHidden()) << "no room for a tenth"; })
        .click(layout(), u"BTN_P1")
        .click(layout(), u"BTN_SELECT");
    int slot = 3;
    EXPECT_EQ(run(0, slot), kResultDone);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(slot, -1);

    // A pad player: X does nothing.
    InputTest::queueConnect(0, Tolm::kDevicePad);
    InputTest::drain();
    PlayerControls::instance()->poll();
    GameState::instance()->players[1].active = 1;
    ScreenScript pad;
    pad.then([&] { return shown(u"BTN_P9"); }, [] {}, 40)
        .padPress(0, 6)
        .then([] {}, 40)
        .then([&] {
            EXPECT_EQ(screen->entryRows, -1) << "no name entry";
            EXPECT_FALSE(shown(u"LABEL_Info"));
        })
        .then([] { InputTest::queueConnect(0, 0); });
    pad.install();
    EXPECT_EQ(run(1, slot), u"CANCEL");
    EXPECT_TRUE(pad.done());
    EXPECT_EQ(used().size(), 9u);
}

// The disk is full: the name is not made, no row is highlighted and Delete is not offered,
// so no other player's profile can be deleted in its place.
TEST_F(SignInScreen, AFailedCreationHighlightsNothingAndOffersNoDelete) {
    ASSERT_EQ(createProfile(u"ANN"), 0);
    ASSERT_EQ(createProfile(u"BOB"), 1);
    const std::string ann = savedBytes("00.prof"), bob = savedBytes("01.prof");
    setProfileFileFaults({nullptr, [](const std::string&) { return true; }});
    script.newProfile(layout(), u"Zed")
        .then([&] { return screen->entryRows == -1; }, [] {})
        .then([] {}, 40)
        .then([&] {
            EXPECT_EQ(screen->highlightedRow, -1);
            EXPECT_TRUE(layout().element(u"BTN_DELETE")->isHidden()) << "no Delete";
            EXPECT_TRUE(layout().element(u"BTN_SELECT")->isHidden()) << "nothing to choose";
            EXPECT_EQ(screen->rows.size(), 3u);
        })
        .click(layout(), u"BTN_P1")
        .click(layout(), u"BTN_SELECT");
    int slot = 4;
    EXPECT_EQ(run(0, slot), kResultDone);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(used().size(), 2u);
    EXPECT_EQ(savedBytes("00.prof"), ann);
    EXPECT_EQ(savedBytes("01.prof"), bob);
}

// BOB deleted between ANN and CAT: the new profile takes BOB's slot, and choosing it right
// after it was made signs in the new profile, not CAT.
TEST_F(SignInScreen, ANewProfileInTheGapOfADeleteIsTheOneChosen) {
    for (const char16_t* name : {u"ANN", u"BOB", u"CAT"}) ASSERT_GE(createProfile(name), 0);
    const std::string cat = savedBytes("02.prof");
    const LayoutGUI& popup = PopupModulInstance::instance()->layout;
    script.click(layout(), u"BTN_P3")
        .then([&] { return screen->highlightedRow == 2; }, [] {})
        .click(layout(), u"BTN_DELETE")
        .click(popup, u"BTN_LEFT")
        .then([&] { return Modul::current() == screen && used().size() == 2; }, [] {});
    script.newProfile(layout(), u"Zed")
        .then([&] { return screen->entryRows == -1; }, [] {})
        .then([&] {
            ASSERT_EQ(screen->rows.size(), 4u);
            EXPECT_EQ(screen->rows[2], (std::pair<int, Tolm::WString>{1, u"Zed"}));
            EXPECT_EQ(screen->highlightedRow, 2) << "the new profile's row";
        })
        .click(layout(), u"BTN_SELECT");
    int slot = -1;
    EXPECT_EQ(run(0, slot), kResultDone);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(GameState::instance()->players[0].profile.name, u"Zed");
    EXPECT_EQ(GameState::instance()->players[0].profile.slot, 1);
    EXPECT_EQ(savedBytes("02.prof"), cat) << "CAT's file is untouched";
}

// The sign-in screen with its player on one of SDL's virtual pads, found and read by the
// game's own device code on every pass of the run loop.
class SignInPads : public SignInScreen, public ControlsTest::PushedInput {
protected:
    static void SetUpTestSuite() { open(); }
    static void TearDownTestSuite() { close(); }
    void SetUp() override {
        SignInScreen::SetUp();
        if (HasFatalFailure()) return;
        begin();
    }
    void TearDown() override {
        end();
        SignInScreen::TearDown();
    }
    // The pad plugged in and read as player 1's, who plays.
    void padPlayerTwo() {
        attachPad();
        pump();
        pump();
        PlayerControls::instance()->poll();
        ASSERT_EQ(PlayerControls::instance()->deviceType(1), kControlsPad);
        GameState::instance()->players[1].active = 1;
    }
    // Presses the pad's button and lets it go a few passes later.
    void press(size_t pad, SDL_GameControllerButton which) {
        script.then([this, pad, which] { padButton(pads_[pad], which, true); });
        script.then([this, pad, which] { padButton(pads_[pad], which, false); });
    }
};

// The pad is pulled out while the delete question is up: nobody could answer it, so it ends
// by itself, and the screen cancels as it does whenever the player's pad goes. Nothing is
// deleted.
TEST_F(SignInPads, APadPulledOutDuringTheDeleteQuestionCancelsTheScreen) {
    ASSERT_EQ(createProfile(u"ANN"), 0);
    ASSERT_NO_FATAL_FAILURE(padPlayerTwo());
    PopupModul* const question = PopupModulInstance::instance();
    int pulledAt = -1, backAt = -1;
    script.then([&] { return shown(u"BTN_P2"); }, [] {});
    press(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    script.then([&] { return screen->highlightedRow == 1; }, [] {});
    press(0, SDL_CONTROLLER_BUTTON_B);
    script
        .then([&] { return Modul::current() == question && question->layout.element(u"BTN_LEFT")->isShown(); },
              [&] {
                  detach(pads_[0]);
                  pulledAt = MenusTest::passes;
              })
        .then([&] { return Modul::current() == screen; }, [&] { backAt = MenusTest::passes; });
    int slot = 5;
    EXPECT_EQ(run(1, slot), u"CANCEL");
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
    EXPECT_LT(backAt - pulledAt, 100) << "the question ended by itself";
    EXPECT_EQ(used().size(), 1u) << "ANN is kept";
    EXPECT_EQ(GameState::instance()->mainPlayerIndex, 0) << "the previous main player is back";
}

// B held on while the delete question is answered "No" asked for that question only: the
// question stays closed until B is pressed again, and the profile stays.
TEST_F(SignInPads, DeleteHeldThroughNoDoesNotAskAgainUntilPressedAnew) {
    ASSERT_EQ(createProfile(u"ANN"), 0);
    ASSERT_NO_FATAL_FAILURE(padPlayerTwo());
    PopupModul* const question = PopupModulInstance::instance();
    const auto questionReady = [&] {
        return Modul::current() == question && question->layout.element(u"BTN_RIGHT")->isShown();
    };
    int askings = 0, backAt = -1;
    bool askedAgainWhileHeld = false;
    script.then([&] { return shown(u"BTN_P2"); }, [] {});
    press(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    script.then([&] { return screen->highlightedRow == 1; },
                [this] { padButton(pads_[0], SDL_CONTROLLER_BUTTON_B, true); });
    script.then(questionReady, [&] { ++askings; });
    press(0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    press(0, SDL_CONTROLLER_BUTTON_A);  // No, with B still down
    script.then([&] { return Modul::current() == screen; }, [&] { backAt = MenusTest::passes; });
    script.then([&] { return Modul::current() == question || MenusTest::passes - backAt > 100; },
                [&] {
                    askedAgainWhileHeld = Modul::current() == question;
                    // Answers the repeated question so that the screen can go on.
                    if (askedAgainWhileHeld) question->finish(kAnswerRight);
                });
    script.then([&] { return Modul::current() == screen; },
                [this] { padButton(pads_[0], SDL_CONTROLLER_BUTTON_B, false); });
    press(0, SDL_CONTROLLER_BUTTON_B);  // pressed anew: asked again
    script.then(questionReady, [&] { ++askings; });
    press(0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    press(0, SDL_CONTROLLER_BUTTON_A);  // No
    script.then([&] { return Modul::current() == screen && shown(u"BTN_P2"); }, [] {});
    press(0, SDL_CONTROLLER_BUTTON_A);  // ANN
    int slot = 5;
    EXPECT_EQ(run(1, slot), kResultDone);
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
    EXPECT_FALSE(askedAgainWhileHeld) << "B held on from the answered question asks nothing";
    EXPECT_EQ(askings, 2) << "a new press of B asks again";
    EXPECT_EQ(used().size(), 1u) << "ANN is kept";
    EXPECT_EQ(slot, 0);
}

// A held on after it confirmed a new name belongs to the name: the rows that come back after
// the entry (the focused one among them) take no click from it until it is let go.
TEST_F(SignInPads, TheConfirmingPressHeldOnChoosesNoRow) {
    ASSERT_EQ(createProfile(u"ANN"), 0);
    ASSERT_NO_FATAL_FAILURE(padPlayerTwo());
    int confirmedAt = -1;
    bool chosenWhileHeld = false;
    script.then([&] { return shown(u"BTN_P2"); }, [] {});
    press(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    script.then([&] { return screen->highlightedRow == 1; }, [] {});
    press(0, SDL_CONTROLLER_BUTTON_X);  // a new name, its first letter on the wheel
    script.then([&] { return shown(u"LABEL_Info") && !screen->typedName.empty(); },
                [this] { padButton(pads_[0], SDL_CONTROLLER_BUTTON_A, true); });
    script.then([&] { return screen->entryRows == -1; }, [&] { confirmedAt = MenusTest::passes; });
    script.then([&] { return screen->selectionMade != -1 || MenusTest::passes - confirmedAt > 100; },
                [&] { chosenWhileHeld = screen->selectionMade != -1; });
    script.then([this] { padButton(pads_[0], SDL_CONTROLLER_BUTTON_A, false); });
    press(0, SDL_CONTROLLER_BUTTON_A);  // pressed anew: the focused row
    int slot = 5;
    EXPECT_EQ(run(1, slot), kResultDone);
    EXPECT_FALSE(chosenWhileHeld) << "the confirming press chose a row";
    EXPECT_EQ(used().size(), 2u) << "the new profile is made";
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
}

// A pad plugged in while a question that signs players in is up brings the sign-in screen up
// above it, and the sign-in's delete question is a popup too. Answering that one must leave the
// question below waiting for its own answer from the main player on the mouse.
TEST_F(SignInPads, ADeleteQuestionDuringAJoinLeavesTheQuestionBelowWaiting) {
    ASSERT_EQ(createProfile(u"ANN"), 0);
    PopupModulInstance2::instance()->load();
    ASSERT_TRUE(Tolm::Test::eventually([] { return PopupModulInstance2::instance()->isLoaded(); }));
    GameState::instance()->players[0].active = 1;
    PopupModul* const below = PopupModulInstance::instance();
    // The delete question: a popup over the sign-in screen, whichever one it is.
    const auto deleteQuestion = [&] {
        auto* popup = dynamic_cast<PopupModul*>(Modul::current());
        return popup != nullptr && popup->parent == screen && popup->layout.element(u"BTN_LEFT")->isShown();
    };
    script.then([&] { return Modul::current() == below && below->layout.element(u"BTN_RIGHT")->isShown(); },
                [this] {
                    attachPad();
                    InputTest::now += 1500000;
                });
    script.then([&] { return Modul::current() == screen && shown(u"BTN_P2"); }, [] {});
    press(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    script.then([&] { return screen->highlightedRow == 1; }, [] {});
    press(0, SDL_CONTROLLER_BUTTON_B);
    script.then(deleteQuestion, [] {});
    press(0, SDL_CONTROLLER_BUTTON_A);  // Yes
    script.then([&] { return Modul::current() == screen && used().empty() && shown(u"BTN_P1"); }, [] {});
    press(0, SDL_CONTROLLER_BUTTON_A);  // the guest
    script.then([&] { return Modul::current() == below; }, [] {});
    script.click(below->layout, u"BTN_RIGHT");
    const Tolm::WString answer =
        below->showTwoButtons(u"Quit?", u"Yes", u"No", nullptr, PopupModul::kFocusRight, true, false, false, true);
    EXPECT_EQ(answer, kAnswerRight) << "the main player's own answer";
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
    EXPECT_TRUE(used().empty()) << "ANN is deleted";
    EXPECT_EQ(GameState::instance()->players[1].active, 1) << "the pad's player joined as the guest";
    EXPECT_EQ(GameState::instance()->mainPlayerIndex, 0);
}

}  // namespace
