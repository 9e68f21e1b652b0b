// The online login dialog on the sample layout over a scripted online kit: typing into the two
// fields, every answer of the services, cancelling while waiting, and a login that works
// storing and saving the nick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "game/menus/ScreenScript.h"
#include "ScriptedKit.h"
#include "game/menus/DataHome.h"
#include "engine/files/TempFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiLabel.h"
#include "game/menus/profile/GameSpyLogInModul.h"
#include "game/profiles/OnlineServices.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/ScreenResults.h"

namespace {

using ProfileTest::ScriptedKit;
using ScreenTest::ScreenScript;

// A test queues its steps in the script first and then calls run, which returns only once the
// dialog closes; the steps work the dialog from inside that call. Checks on the final state
// therefore follow run, and those on states in between sit in the steps.
class LogInScreen : public MenusTest::MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        home_ = std::make_unique<DataHome>();
        resetProfileList();
        dialog = GameSpyLogInModul::instance();
        dialog->load();
        // The layout is loaded by the background loader, so the wait below needs it running.
        Tolm::backgroundLoader().setPaused(false);
        ASSERT_TRUE(Tolm::Test::eventually([&] { return dialog->isLoaded(); }));
        script.install();
    }
    void TearDown() override {
        // SetUp can fail before the dialog has loaded, and TearDown still runs then.
        if (dialog->loaded) dialog->unload();
        GameSpyLogInModul::instance(true);
        // The kit is a member of the fixture and is destroyed only after TearDown, so it still
        // exists while the services are reset.
        resetOnlineServices();
        resetProfileList();
        home_.reset();
        MenusFixture::TearDown();
    }
    Tolm::WString info() const { return dynamic_cast<guiLabel*>(dialog->layout.element(u"LABEL_Info"))->text(); }
    // The two input fields are buttons in the layout, and their captions show what was typed.
    Tolm::WString caption(const char16_t* name) const {
        return dynamic_cast<guiButton*>(dialog->layout.element(name))->caption();
    }
    const LayoutGUI& layout() const { return dialog->layout; }
    // Types the nick, Tab, the password and a fresh Enter; the dialog takes one character a tick.
    ScreenScript& logIn(const std::string& nick, const std::string& password) {
        script.click(layout(), u"BTN_LogIn").type(Tolm::widen(nick));
        // Tab waits until the whole nick has arrived; sent earlier, it would leave the field with
        // characters still to come. The strings are captured by value because the steps run after
        // this function has returned.
        script.then([this, nick] { return dialog->nick == nick; }, [] { InputTest::queueKey(9, true); });
        // The release is a step of its own, so that press and release are not queued together.
        script.then([] { InputTest::queueKey(9, false); });
        script.type(Tolm::widen(password));
        script.then([this, password] { return dialog->password == password; }, [] { InputTest::queueKey(13, true); });
        script.then([] { InputTest::queueKey(13, false); });
        return script;
    }

    std::unique_ptr<DataHome> home_;
    GameSpyLogInModul* dialog = nullptr;
    ScreenScript script;
    ScriptedKit kit;
};

TEST_F(LogInScreen, ALoginThatWorksStoresAndSavesTheNick) {
    const int slot = createProfile(u"ANN");
    ASSERT_EQ(slot, 0);
    PlayerProfile& profile = GameState::instance()->players[0].profile;
    profile.assignSlot(slot);
    ASSERT_TRUE(profile.load());
    initOnlineServices(kit);
    ScriptedKit::Login login;
    login.response.nick = "annie";
    // The answer is queued before the request is made, so the login succeeds without a step that
    // has to supply it.
    kit.logins.push_back(login);

    // The space in the password checks that it is typed and sent like any other character.
    logIn("annie", "se cret");
    EXPECT_EQ(dialog->run(nullptr, false, false), kResultDone);
    // An early close would leave steps, and the checks inside them, unrun; done() rules that out.
    EXPECT_TRUE(script.done());
    ASSERT_EQ(kit.requests.size(), 1u);
    EXPECT_EQ(kit.requests[0].nick, "annie");
    EXPECT_EQ(kit.requests[0].password, "se cret");
    EXPECT_EQ(profile.onlineName, u"annie");
    EXPECT_EQ(info(), u"Logged in");
    EXPECT_TRUE(dialog->password.empty()) << "wiped when the dialog closed";

    // A second profile object loaded from the same slot shows what is on disk, not what the first
    // one holds in memory.
    PlayerProfile reread;
    reread.assignSlot(slot);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.onlineName, u"annie") << "the profile was saved with the nick";
}

// The nick field starts with the profile's nick when the field could have been typed so; a
// nick with other characters is not cut to bytes (which "Ja\u0161a" would give as "Jaaa", and a
// login would then save over the profile's nick).
TEST_F(LogInScreen, TheNickFieldStartsWithTheStoredNickOnlyWhenItCouldBeTyped) {
    // U+00EB fits in one byte but is not ASCII, so a test for values under 256 would let it
    // through. U+1D400 is stored as the two units D835 and DC00, whose low bytes are 35, the digit
    // 5, and 00.
    const struct {
        const char16_t* stored;
        const char* field;
    } cases[] = {{u"annie", "annie"}, {u"Ja\u0161a", ""}, {u"Zo\u00EB", ""}, {u"\U0001D400", ""}};
    PlayerProfile& profile = GameState::instance()->players[0].profile;
    for (const auto& c : cases) {
        // The case is named by its index in the table, as the nicks themselves are UTF-16.
        SCOPED_TRACE(testing::Message() << "stored nick " << &c - cases);
        profile.onlineName = c.stored;
        ScreenScript local;
        // Waiting for the Cancel button to be shown puts the checks after run has opened the
        // dialog and filled the field.
        local.then([&] { return layout().element(u"BTN_CANCEL")->isShown(); },
                   [&] {
                       EXPECT_EQ(dialog->nick, c.field);
                       EXPECT_EQ(caption(u"BTN_LogIn"), Tolm::widen(c.field));
                   })
            .click(layout(), u"BTN_CANCEL");
        local.install();
        EXPECT_EQ(dialog->run(nullptr, false, false), u"CANCELED");
        EXPECT_TRUE(local.done());
        EXPECT_EQ(profile.onlineName, c.stored);
    }
    // The profile belongs to GameState and not to this fixture, so the last nick would stay behind
    // in it.
    profile.onlineName.clear();
}

TEST_F(LogInScreen, EveryFailureShowsItsTextAndTheDialogStaysOpen) {
    // The first two cases fail in the answer to the login. In the last two the services already
    // refuse at start-up, so their text has to appear although the queued login carries no error.
    const struct {
        const char* name;
        int availability;  // the services' answer at start-up
        int httpResult;
        int loginResult;
        const char16_t* shown;
    } cases[] = {
        {"network error", OnlineKit::kAvailable, 404, 0, u"Network error"},
        {"invalid login", OnlineKit::kAvailable, 0, 3, u"Wrong nick or password"},
        {"temporarily unavailable", OnlineKit::kTemporarilyUnavailable, 0, 0,
         u"The online services are unavailable for now"},
        {"unavailable", OnlineKit::kUnavailable, 0, 0, u"The online services are unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetOnlineServices();
        ScriptedKit failing;
        failing.availability = {c.availability};
        initOnlineServices(failing);
        ScriptedKit::Login login;
        login.httpResult = c.httpResult;
        login.response.loginResult = c.loginResult;
        failing.logins.push_back(login);
        ScreenScript local;
        // After the failure the dialog is idle again but still open: it takes the click on Cancel
        // to end run, and the result is CANCELED.
        local.click(layout(), u"BTN_OK")
            .then([&] { return dialog->state == GameSpyLogInModul::kIdle; },
                  [&] { EXPECT_EQ(info(), c.shown); })
            .click(layout(), u"BTN_CANCEL");
        local.install();
        EXPECT_EQ(dialog->run(nullptr, false, false), u"CANCELED");
        EXPECT_TRUE(local.done());
    }
}

TEST_F(LogInScreen, FieldsHoldTwentyCharactersAndTabOnlyLeavesTheNick) {
    // The first backspace meets an empty nick and must leave it empty. Of the 26 letters typed
    // next, the first twenty stay, a to t, and the rest are dropped.
    script.click(layout(), u"BTN_LogIn")
        .type(u"\b")
        .then([&] { EXPECT_EQ(dialog->nick, ""); })
        .type(u"abcdefghijklmnopqrstuvwxyz")
        .then([&] { return dialog->nick.size() == 20; }, [&] { EXPECT_EQ(dialog->nick, "abcdefghijklmnopqrst"); })
        .then([] { InputTest::queueKey(9, true); })
        .then([] { InputTest::queueKey(9, false); })
        .then([&] { EXPECT_EQ(dialog->state, GameSpyLogInModul::kEditingPassword); })
        .type(u"xy")
        .then([] { InputTest::queueKey(9, true); })
        .then([] { InputTest::queueKey(9, false); })
        .then([&] {
            // The first Tab moved from the nick to the password. This second one neither moves
            // back nor adds a character.
            EXPECT_EQ(dialog->state, GameSpyLogInModul::kEditingPassword) << "Tab in the password does nothing";
            EXPECT_EQ(dialog->password, "xy");
            // Only the first two characters of the caption are compared, one star for each letter
            // typed.
            EXPECT_EQ(caption(u"BTN_Pass").substr(0, 2), u"**");
        })
        .click(layout(), u"BTN_CANCEL");
    EXPECT_EQ(dialog->run(nullptr, false, false), u"CANCELED");
    EXPECT_TRUE(script.done());
}

// A login cancelled and then made for another nick: the first login's late success does not
// log the second nick in, nor is that nick saved; the second login's own answer is shown.
TEST_F(LogInScreen, ALateSuccessForTheNickBeforeACancelDoesNotLogInTheNextNick) {
    const int slot = createProfile(u"ANN");
    PlayerProfile& profile = GameState::instance()->players[0].profile;
    profile.assignSlot(slot);
    ASSERT_TRUE(profile.load());
    initOnlineServices(kit);
    // No answer is queued yet, so alice's login stays waiting and can be cancelled.
    logIn("alice", "right");
    // Cancel during the wait ends only the wait, and the dialog stays open for a second try. Both
    // fields keep their text, so five backspaces clear "alice" here and five more clear "right"
    // further down.
    script.then([&] { return dialog->state == GameSpyLogInModul::kWaiting; }, [] {})
        .click(layout(), u"BTN_CANCEL")
        .click(layout(), u"BTN_LogIn")
        .type(u"\b\b\b\b\bbob");
    script.then([this] { return dialog->nick == "bob"; }, [] { InputTest::queueKey(9, true); });
    script.then([] { InputTest::queueKey(9, false); });
    script.type(u"\b\b\b\b\bwrong");
    script.then([this] { return dialog->password == "wrong"; }, [] { InputTest::queueKey(13, true); });
    script.then([] { InputTest::queueKey(13, false); });
    // The state alone was the same during alice's wait; the second request shows that this wait is
    // bob's.
    script.then([&] { return dialog->state == GameSpyLogInModul::kWaiting && kit.requests.size() == 2; },
                [&] {
                    // Alice's answer is released only now, while the dialog waits for bob.
                    ScriptedKit::Login alice;
                    alice.response.nick = "alice";
                    kit.logins.push_back(alice);
                });
    // An empty queue means the kit has handed out alice's answer, so the dialog had its chance to
    // take it wrongly for bob's.
    script.then([&] { return kit.logins.empty(); },
                [&] {
                    EXPECT_EQ(dialog->state, GameSpyLogInModul::kWaiting) << "bob's login is still under way";
                    ScriptedKit::Login refused;
                    refused.response.loginResult = 3;
                    kit.logins.push_back(refused);
                });
    script.then([&] { return dialog->state == GameSpyLogInModul::kIdle; },
                [&] { EXPECT_EQ(info(), u"Wrong nick or password"); })
        .click(layout(), u"BTN_CANCEL");
    EXPECT_EQ(dialog->run(nullptr, false, false), u"CANCELED");
    EXPECT_TRUE(script.done());
    ASSERT_EQ(kit.requests.size(), 2u);
    EXPECT_EQ(kit.requests[1].nick, "bob");
    // Neither nick was stored: alice's success came too late and bob was refused.
    EXPECT_EQ(profile.onlineName, u"");
}

TEST_F(LogInScreen, CancellingWhileWaitingShowsALateSuccessOnlyOnTheNextWait) {
    initOnlineServices(kit);
    // Nothing is typed, so both requests of this test carry the same nick. That is why the late
    // success counts here, unlike in the test before, where the nick changed. The prefix test on
    // the info text leaves open what follows "Logging in".
    script.click(layout(), u"BTN_OK")
        .then([&] { return dialog->state == GameSpyLogInModul::kWaiting && info().rfind(u"Logging in", 0) == 0; },
              [] {})
        .click(layout(), u"BTN_CANCEL")
        .then([&] {
            EXPECT_EQ(dialog->state, GameSpyLogInModul::kIdle);
            EXPECT_EQ(info(), u"Enter your nick and password");
            // A Login left at its defaults is a success, as the final kResultDone shows.
            ScriptedKit::Login late;
            kit.logins.push_back(late);
        })
        .then([&] { EXPECT_EQ(info(), u"Enter your nick and password") << "not polled outside the wait"; })
        .click(layout(), u"BTN_OK");
    EXPECT_EQ(dialog->run(nullptr, false, false), kResultDone);
    EXPECT_TRUE(script.done());
    // Only one answer is ever queued for the two requests: the one meant for the cancelled login
    // ends the second wait.
    EXPECT_EQ(kit.requests.size(), 2u) << "a second request while one is pending does not block";
}

}  // namespace
