// The demo flow on the sample layouts with a level that answers from the test: the briefing's
// answers, the level's results, the hall of fame with its name entry and score codes, and the
// defeat screen's tries. Screens are driven by scripted clicks on the real run loop.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "MenusFixture.h"
#include "PythonScript.h"
#include "ScreenScript.h"
#include "DataHome.h"
#include "DemoScreensRelease.h"
#include "LetterSet.h"
#include "engine/files/TempFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiLabel.h"
#include "game/level/Level.h"
#include "game/menus/DemoScreens.h"
#include "game/menus/FailedSaveBox.h"
#include "game/menus/HallOfFameModul.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/SecretCodeModul.h"
#include "game/profiles/ProfileFiles.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/Campaigns.h"
#include "game/shell/PushedInput.h"
#include "game/shell/ScreenResults.h"
#include "game/state/NoWiiMoteModul.h"

namespace {

using ScreenTest::ScreenScript;

// Plays the demo's menu flow, and some of its screens alone, on their real run loops, with
// DemoLevel in the level's place. SetUp points the global menuScreens hooks at that level and at a
// loader that waits for the screens; the call to runDemoFlow or to a screen's run then blocks
// while script steps click buttons and queue input from inside the loop. The level takes its
// answers from levelResults and notes them in the journal, which is read after the run. Screens
// and game state are shared singletons, so scores and scripts must be in place before the run
// starts.
std::vector<std::string> journal;
// Answers for the coming plays, first one first. Each play takes one off, and an empty list
// answers END, so what is left after a flow tells how many plays did not happen.
std::vector<Tolm::WString> levelResults;

// A level that loads nothing and answers the next result of the test's list.
class DemoLevel : public Level::Level {
public:
    // Only the folder is noted, so a test needs no level data on disk.
    void loadResources() override { journal.push_back("level load " + levelDir); }
    void start() override {}
    // Answers at once, without a loop of its own. The result is journalled before duringRun is
    // called, and duringRun can still change the players before the flow sees the answer.
    Tolm::WString run(Modul*, bool, bool) override {
        const Tolm::WString result = levelResults.empty() ? Tolm::WString(kResultEnd) : levelResults.front();
        // The result above is a copy, so it stays valid when its element is erased here.
        if (!levelResults.empty()) levelResults.erase(levelResults.begin());
        journal.push_back("level " + Tolm::narrow(result));
        // 4800 falls between the 5000 and the 4500 at the top of the table the tests start from,
        // so a victory places player 0 in row 1.
        if (result == kResultVictory) GameState::instance()->players[0].mission.score = 4800;
        // Calling an empty std::function throws, and most tests leave this one unset.
        if (duringRun) duringRun();
        return result;
    }
    // What happens to the players while the level runs.
    static inline std::function<void()> duringRun;
};

// Made when the level hook is first asked for it and kept until the hook is told to destroy it or
// TearDown runs, so a test can look at its fields after the flow has returned.
std::unique_ptr<DemoLevel> level;
// Read by the levelLoadFailed hook at the time of the call, so a test can set it after SetUp has
// installed the hook.
bool loadFails = false;

// Puts back what it swaps: the hook table is saved as a whole, and the data home restores its
// environment variable when it is destroyed.
class DemoFlow : public MenusTest::MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        // Score tables and profiles now go to a fresh temporary folder, so a test neither finds
        // nor changes the saves of whoever runs it.
        home_ = std::make_unique<DataHome>();
        journal.clear();
        levelResults.clear();
        loadFails = false;
        // The hooks set below are global; without this copy they would stay in force for the tests
        // that follow.
        saved_ = menuScreens();
        // One hook both makes and destroys. It hands out the same level on each call until destroy
        // is true, so levelDir and levelNumber, once set on it, last until they are checked.
        menuScreens().level = [](bool destroy) -> Level::Level* {
            if (destroy) {
                level.reset();
                return nullptr;
            }
            if (!level) level = std::make_unique<DemoLevel>();
            return level.get();
        };
        menuScreens().levelLoadFailed = [] { return loadFails; };
        // Does the loading screen's work without showing one: starts what is not loaded yet, waits
        // for the whole list and reports success. The journal line keeps the mode and the screen
        // names in the order given.
        menuScreens().showLoading = [](const std::string& mode, const std::vector<Modul*>& list) {
            std::string line = "loading " + mode + ":";
            for (Modul* screen : list) {
                line += " " + screen->name;
                // A screen that is already loaded still gets its name in the journal line, but is
                // not loaded a second time.
                if (!screen->loaded) screen->load();
            }
            journal.push_back(line);
            // The loader has to be running before the wait in the next line, which depends on its
            // work to see the screens loaded.
            Tolm::backgroundLoader().setPaused(false);
            for (Modul* screen : list) EXPECT_TRUE(Tolm::Test::eventually([screen] { return screen->isLoaded(); }));
            return Tolm::WString(kResultLoadSuccessful);
        };
        // Installed while still empty; the tests append their steps afterwards. Those that loop
        // over cases install a script of their own for each case.
        script.install();
    }
    // The order matters: injected faults go first so that they cannot disturb the cleanup, the
    // screens are released while this test's hooks are still in place, and the base fixture comes
    // last, as it was set up first.
    void TearDown() override {
        DemoLevel::duringRun = nullptr;
        setProfileFileFaults({});
        DemoTest::releaseDemoScreens();
        menuScreens() = saved_;
        level.reset();
        home_.reset();
        MenusFixture::TearDown();
    }
    const LayoutGUI& briefing() { return MissionDebrifModul::instance()->layout; }
    const LayoutGUI& hallOfFame() { return HallOfFameModul::instance()->layout; }
    // The quit question of the briefing answered yes: the flow ends.
    void quit() {
        // The steps are added to the end of the fixture's script, so this is called after the
        // steps that should come before the quit. The first one does nothing but wait for the
        // briefing to be the current screen again.
        script.then([] { return Modul::current() == MissionDebrifModul::instance(); }, [] {})
            .click(briefing(), u"BTN_BACK")
            .click(PopupModulInstance::instance()->layout, u"BTN_RIGHT");
    }
    // Needs the data home, so it can be used only between SetUp and TearDown.
    std::string savedTable() { return home_->savedFile("hs_save"); }
    // Player 1 alone, on a pad, with a score that the hall of fame places.
    static HallOfFameModul* hallForPadPlayer() {
        // Queue, drain and poll in this order make the pad known before the screen runs. A placed
        // player without a controller would be signed out and its name closed.
        InputTest::queueConnect(0, Tolm::kDevicePad);
        InputTest::drain();
        PlayerControls::instance()->poll();
        GameState& game = *GameState::instance();
        // With player 0 inactive, player 1 is the only one to place, and 9000 beats the 5000 at
        // the top: the tests that use this look for the name in row 0.
        game.players[0].active = 0;
        game.players[1].active = 1;
        game.players[1].mission.score = 9000;
        return HallOfFameModul::instance();
    }

    std::unique_ptr<DataHome> home_;
    MenuScreens saved_;
    ScreenScript script;
};

// Runs the complete flow once for each level result. A victory has to pass the code screen and a
// name before the briefing returns; the other results go straight back to it.
TEST_F(DemoFlow, OnlyAVictoryRunsTheHallOfFameAndEveryResultReturnsToTheBriefing) {
    const struct {
        const char* result;
        bool hallOfFame;
    } cases[] = {{"DEFEAT", false}, {"END", false}, {"CANNOT_KILL_DEFEAT", false}, {"VICTORY", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        journal.clear();
        levelResults = {Tolm::widen(c.result)};
        // Score and saved table are cleared for each case, so neither a leftover score nor an
        // earlier file can decide whether something is placed.
        GameState::instance()->players[0].mission.score = 0;
        std::filesystem::remove(savedTable());
        // A new script for each case, so that done() speaks for this case's steps alone.
        ScreenScript local;
        local.click(briefing(), u"BTN_START");
        if (c.hallOfFame) {
            // The code screen comes first, then the name is closed with select and the way back shows.
            local.click(SecretCodeModul::instance()->layout, u"BTN_CENTER")
                .then([] { return Modul::current() == HallOfFameModul::instance(); }, [] {})
                .then([] { MenusTest::pressSelect(true); })
                .then([] { MenusTest::pressSelect(false); })
                .click(hallOfFame(), u"BTN_BACK");
        }
        // Whatever the result was, the script must find the briefing again and confirm the quit
        // there, or the flow does not end.
        local.then([] { return Modul::current() == MissionDebrifModul::instance(); }, [] {})
            .click(briefing(), u"BTN_BACK")
            .click(PopupModulInstance::instance()->layout, u"BTN_RIGHT");
        local.install();
        runDemoFlow();
        EXPECT_TRUE(local.done());
        // The index counts from 0 and the folder names from 1, so index 1 goes with level02.
        EXPECT_EQ(Tolm::currentLevelIndex, 1);
        EXPECT_EQ(level->levelDir, "data/levels/level02/");
        EXPECT_EQ(level->levelNumber, 1);
        HallOfFameModul& table = *HallOfFameModul::instance();
        if (c.hallOfFame) {
            EXPECT_EQ(table.table.row(1).score, 4800) << "below 5000, above 4500";
            EXPECT_EQ(GameState::instance()->players[0].mission.score, 0) << "taken once";
            // The cast gives null both for a missing element and for one that is not a label, and
            // the check below stops the test before the text is read.
            auto* text = dynamic_cast<guiLabel*>(SecretCodeModul::instance()->layout.element(u"LABEL_text"));
            ASSERT_NE(text, nullptr);
            EXPECT_NE(text->text().find(u"Your score: |"), Tolm::WString::npos);
            EXPECT_TRUE(std::filesystem::exists(savedTable())) << "the closed name saved the table";
        } else {
            // Nothing was put between 5000 and 4500, so 4500 is still in row 1, where a victory
            // would have left 4800.
            EXPECT_EQ(table.table.row(1).score, 4500);
            EXPECT_FALSE(std::filesystem::exists(savedTable()));
        }
        ASSERT_GE(journal.size(), 2u);
        // Names and order are compared as one string, so a change to the list of screens loaded
        // for INGAME has to be made here too.
        EXPECT_EQ(journal[1], "loading INGAME: MissionDebrifModul InGameModul PopupModulInstance SecretCodeModul "
                              "HallOfFameModul");
        EXPECT_EQ(journal.back(), "level " + std::string(c.result));
        MissionDebrifModul::instance()->unload();
        MissionDebrifModul::instance(true);
    }
}

// The popup's left button refuses the quit and its right one confirms it. With no score to place,
// the hall of fame opens without the code screen or a name, and Back works at once.
TEST_F(DemoFlow, TheBriefingNeedsAConfirmedQuitAndTheHallOfFameOpensFromIt) {
    script.click(briefing(), u"BTN_BACK")
        .click(PopupModulInstance::instance()->layout, u"BTN_LEFT")
        .then([] { return Modul::current() == MissionDebrifModul::instance(); }, [] {})
        .click(briefing(), u"BTN_HS")
        .then([] { return Modul::current() == HallOfFameModul::instance(); },
              [this] { EXPECT_TRUE(hallOfFame().element(u"LABEL_Info")->isHidden()) << "nobody placed"; })
        .click(hallOfFame(), u"BTN_BACK");
    quit();
    runDemoFlow();
    EXPECT_TRUE(script.done());
    // levelResults is empty here, so a play would have answered with the default END and left
    // exactly this line.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string("level END")), 0) << "never played";
}

// Marks several buttons in one pass to pin down which of them wins. High scores beats play, and a
// confirmed quit beats both; a refused quit lets the other click count, so BTN_START with BTN_BACK
// and the left answer gives kResultPlay.
TEST_F(DemoFlow, HighScoresOverPlayAndAConfirmedQuitOverBoth) {
    const struct {
        std::vector<const char16_t*> clicked;
        const char16_t* popupAnswer;
        const char16_t* expected;
    } cases[] = {
        {{u"BTN_START", u"BTN_HS"}, u"", kResultHighScores},
        {{u"BTN_START", u"BTN_HS", u"BTN_BACK"}, u"BTN_RIGHT", kResultBack},
        {{u"BTN_START", u"BTN_BACK"}, u"BTN_LEFT", kResultPlay},
    };
    MissionDebrifModul* screen = MissionDebrifModul::instance();
    ASSERT_TRUE(DemoTest::loadScreens({screen, PopupModulInstance::instance()}));
    for (const auto& c : cases) {
        SCOPED_TRACE(Tolm::narrow(c.expected));
        // Makes the step below fire once per case. It also waits for BTN_HS to be shown, so the
        // marks are not set before the screen has come in.
        bool clicked = false;
        ScreenScript local;
        local.then([&] { return !clicked && Modul::current() == screen && screen->layout.element(u"BTN_HS")->isShown(); },
                   [&] {
                       clicked = true;
                       // The flags are set directly because scripted clicks are separate steps and
                       // would not fall into the same pass.
                       for (const char16_t* name : c.clicked)
                           dynamic_cast<guiButton*>(screen->layout.element(name))->clicked = true;
                   },
                   0);
        // An empty answer stands for a case without a question, so no popup click is scripted that
        // would then wait in vain.
        if (*c.popupAnswer != 0) local.click(PopupModulInstance::instance()->layout, c.popupAnswer);
        local.install();
        EXPECT_EQ(screen->run(nullptr, true, false), c.expected);
        EXPECT_TRUE(local.done());
    }
}

TEST_F(DemoFlow, ALevelThatFailedToLoadIsNotPlayed) {
    loadFails = true;
    // A result for a play that must not happen. run() would take it off the list, so finding it
    // there at the end is the proof.
    levelResults = {kResultVictory};
    // The player is told, and the briefing comes back.
    script.click(briefing(), u"BTN_START").click(PopupModulInstance::instance()->layout, u"BTN_CENTER");
    quit();
    runDemoFlow();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(levelResults.size(), 1u) << "the level never ran";
}

// A signed-in player whose saves fail in the level (its achievements) hears of it over the
// briefing when it comes back, once: the next play's failed save brings no second box, and the
// quit question comes straight after it.
TEST_F(DemoFlow, AFailedSaveIsToldOnceOverTheBriefingAfterTheLevel) {
    // With an empty list the new profile gets slot 0, which assignSlot and the file name 00.prof
    // below rely on.
    resetProfileList();
    ASSERT_EQ(createProfile(u"Dee"), 0);
    PlayerProfile& profile = GameState::instance()->players[0].profile;
    profile.assignSlot(0);
    ASSERT_TRUE(profile.load());
    // The first sign-in's save would bring the save icon, whose pictures the demo has not loaded.
    clearSavedSlots();
    const std::string prof = home_->savedFile("profiles/00.prof");
    // Opens the file anew on each call and reads it in binary, so the contents before and after
    // the flow can be compared byte for byte.
    const auto bytes = [&] {
        std::ifstream in(prof, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = bytes();
    // The empty first function leaves reading alone; the second refuses each write, whatever its
    // path. EROFS, the error of a read-only file system, is the number the told message is
    // compared with below. This comes after the first copy of the bytes was taken from a good
    // file.
    setProfileFileFaults({{}, [](const std::string&) { return true; }, EROFS});
    DemoLevel::duringRun = [] { GameState::instance()->players[0].profile.save(); };
    levelResults = {kResultEnd, kResultEnd};
    Tolm::WString told;
    const LayoutGUI& box = PopupModulInstance::instance()->layout;
    // Only the first play has steps for a box. A second box would stand in the way of the steps
    // that quit() adds, and would show as a script that did not finish.
    script.click(briefing(), u"BTN_START")
        .then([] { return Modul::current() == PopupModulInstance::instance(); },
              [&] { told = dynamic_cast<guiLabel*>(box.element(u"LABEL_Info1"))->text(); })
        .click(box, u"BTN_CENTER")
        .then([] { return Modul::current() == MissionDebrifModul::instance(); }, [] {})
        .click(briefing(), u"BTN_START");
    quit();
    testing::internal::CaptureStdout();
    runDemoFlow();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(script.done()) << "stopped at step " << script.position();
    EXPECT_TRUE(levelResults.empty()) << "both plays ran";
    EXPECT_EQ(Tolm::narrow(told), Tolm::narrow(failedSaveMessage(EROFS)));
    // A refused save must leave the old profile whole, neither emptied nor cut short.
    EXPECT_EQ(bytes(), before);
    // The list is shared by the whole program, so the profile made here must not stay in it for
    // other tests.
    resetProfileList();
}

// enter() shows the tries that are left and then takes one off, stopping at 0: with 2 the label
// says 2 and 1 remains. At 0 the restart button is hidden and the end button's caption becomes
// "Hall of fame".
TEST_F(DemoFlow, DefeatScreenTriesCountDownAndStopAtZero) {
    DefeatModul* defeat = DefeatModul::instance();
    ASSERT_TRUE(DemoTest::loadScreens({defeat}));
    const struct {
        int tries;
        const char16_t* end;
        const char16_t* info;
        bool restartShown;
        int left;
    } rows[] = {
        {2, u"Abandon", u"Lives left: 2", true, 1},
        {1, u"Abandon", u"Lives left: 1", true, 0},
        {0, u"Hall of fame", u"Lives left: 0", false, 0},
        {-3, u"Hall of fame", u"Lives left: 0", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tries);
        // A negative number is no count but marks the row that enters the screen twice from 0, to
        // show that the second defeat does not take the count below 0.
        demoTriesLeft() = row.tries < 0 ? 0 : row.tries;
        if (row.tries < 0) {
            defeat->enter();  // a further defeat once the tries are gone
        }
        defeat->enter();
        auto* end = dynamic_cast<guiButton*>(defeat->layout.element(u"BTN_END"));
        auto* info = dynamic_cast<guiLabel*>(defeat->layout.element(u"LABEL_TrysInfo"));
        ASSERT_TRUE(end != nullptr && info != nullptr);
        EXPECT_EQ(end->caption(), row.end);
        EXPECT_EQ(info->text(), row.info);
        EXPECT_EQ(defeat->layout.element(u"BTN_RESTART")->isShown(), row.restartShown);
        EXPECT_TRUE(end->isShown()) << "the way out is always there";
        EXPECT_EQ(demoTriesLeft(), row.left);
    }
    // Without tries the end button leaves at once, without the question.
    demoTriesLeft() = 0;
    script.click(defeat->layout, u"BTN_END");
    EXPECT_EQ(defeat->run(nullptr, true, false), kResultEnd);
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(defeat->loaded) << "the screen releases its resources after its run";
}

TEST_F(DemoFlow, CtrlDWritesTheDefaultTableWhileANameIsOpen) {
    HallOfFameModul* screen = HallOfFameModul::instance();
    ASSERT_TRUE(DemoTest::loadScreens({screen, SecretCodeModul::instance()}));
    screen->loadScores();
    // High enough to be placed, which is what opens the code screen and then a name.
    GameState::instance()->players[0].mission.score = 9000;
    script.click(SecretCodeModul::instance()->layout, u"BTN_CENTER")
        .then([&] { return Modul::current() == screen; },
              [] {
                  InputTest::queueKey(17, true);
                  InputTest::queueKey(68, true);
              })
        .then([&] {
            // No name has been closed at this point, so the file checked below can only come from
            // the key press.
            EXPECT_FALSE(screen->entries.isEmpty()) << "the name is still open";
            InputTest::queueKey(17, false);
            InputTest::queueKey(68, false);
            // Ends run() with a word of the test's own, so the screen can leave while a name is
            // still open.
            screen->finish(u"checked");
        });
    EXPECT_EQ(screen->run(nullptr, true, false), u"checked");
    EXPECT_TRUE(script.done());
    EXPECT_EQ(screen->placedCodes.size(), 1u);
    // The placed 9000 is gone from the table in memory as well, while placedCodes still holds the
    // code it earned.
    EXPECT_EQ(screen->table.row(0).score, 0) << "the default table";
    // Python reads the saved file: 20 lines, names padded to five, scores 0.
    int status = -1;
    const std::string lines = runPython(
        "import sys\nlines = open(sys.argv[1], encoding='utf-8-sig').read().split('\\n')\n"
        "print(len(lines), repr(lines[0]), lines[1], repr(lines[18]))\n",
        "'" + savedTable() + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(lines, "20 'ALDER' 0 'YEW  '\n");
}

TEST_F(DemoFlow, ATableThatCannotBeReadOutlivesCtrlDAndAClosedName) {
    const std::string table = "\xEF\xBB\xBF" "KEEP\n9999\nROW2\n8888";  // short, but the player's
    std::filesystem::create_directories(std::filesystem::path(savedTable()).parent_path());
    std::ofstream(savedTable(), std::ios::binary) << table;
    // Makes reads of this one path fail while it lives. The destructor clears the faults even when
    // an ASSERT leaves the test early.
    struct Unreadable {
        explicit Unreadable(const std::string& path) {
            // The path is captured by value, because the function is called long after the
            // constructor's argument may be gone.
            setProfileFileFaults({[path](const std::string& p) { return p == path; }, {}});
        }
        ~Unreadable() { setProfileFileFaults({}); }
    } unreadable(savedTable());
    HallOfFameModul* screen = HallOfFameModul::instance();
    ASSERT_TRUE(DemoTest::loadScreens({screen, SecretCodeModul::instance()}));
    testing::internal::CaptureStdout();
    screen->loadScores();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not read the score table"), std::string::npos);
    // A missing file gives the table with 5000 on top that other tests place scores in; a file
    // that is there but cannot be read gives scores of 0 instead.
    EXPECT_EQ(screen->table.row(0).score, 0) << "the defaults, in memory";
    GameState::instance()->players[0].mission.score = 9000;
    // Walks through two occasions for a save, the keys 17 and 68 together and then the select that
    // closes the name, before leaving by Back.
    script.click(SecretCodeModul::instance()->layout, u"BTN_CENTER")
        .then([&] { return Modul::current() == screen; },
              [] {
                  InputTest::queueKey(17, true);
                  InputTest::queueKey(68, true);
              })
        .then([] {
            InputTest::queueKey(17, false);
            InputTest::queueKey(68, false);
            MenusTest::pressSelect(true);
        })
        .then([] { MenusTest::pressSelect(false); })
        .click(hallOfFame(), u"BTN_BACK");
    EXPECT_EQ(screen->run(nullptr, true, false), kResultExit);
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
    // A plain stream does not pass through the injected fault, so the test can read the file that
    // the game was refused.
    std::ifstream in(savedTable(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), table) << "neither save wrote over it";
}

// Each case is a list of clicks on the menu or on its popup. The answer of run() and the logo's
// brightness over the whole run are checked together.
TEST_F(DemoFlow, ThePauseMenuResumesOrEndsAfterTheQuestionAndFadesItsLogo) {
    InGameModul* menu = InGameModul::instance();
    ASSERT_TRUE(DemoTest::loadScreens({menu, PopupModulInstance::instance()}));
    const LayoutGUI& popup = PopupModulInstance::instance()->layout;
    const struct {
        const char* name;
        std::vector<std::pair<const char16_t*, bool>> clicks;  // button, on the popup
        const char16_t* expected;
    } cases[] = {
        {"resume", {{u"BTN_RESUME", false}}, u"RESUME"},
        {"end confirmed", {{u"BTN_END", false}, {u"BTN_RIGHT", true}}, kResultEnd},
        {"end refused, then resume", {{u"BTN_END", false}, {u"BTN_LEFT", true}, {u"BTN_RESUME", false}}, u"RESUME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float brightest = 0.0f;
        ScreenScript local;
        for (const auto& [name, onPopup] : c.clicks) {
            // After a refused end the popup has to close first; without this wait the click on
            // BTN_RESUME could come while the popup is still the current screen.
            if (!onPopup) local.then([&] { return Modul::current() == menu; }, [] {});
            local.click(onPopup ? popup : menu->layout, name);
        }
        local.install();
        // Adds a measurement to the hook already in place. It has to follow install(), and the
        // copied hook must still be called, or the script would get no passes and the menu would
        // wait for ever.
        MenusTest::onPass = [&, hook = MenusTest::onPass](int pass) {
            // The highest value is kept because the logo has faded again by the time run()
            // returns.
            brightest = std::max(brightest, menu->logoAlpha);
            hook(pass);
        };
        EXPECT_EQ(menu->run(nullptr, true, false), c.expected);
        EXPECT_TRUE(local.done());
        EXPECT_GT(brightest, 0.6f) << "the logo faded in";
        EXPECT_LT(menu->logoAlpha, 0.5f) << "and out again as the menu hid";
        EXPECT_TRUE(menu->cursorsShown);
    }
}

TEST_F(DemoFlow, PlayersPlacedInOneEntryEachKeepTheirOwnRow) {
    // Player 0 is placed first (row 1, below ALDER's 5000); player 1's higher score then goes
    // to row 0 and moves player 0's row, and ALDER's, one down. Player 1 plays on a pad: a
    // player without a controller is signed out, and the name closes.
    InputTest::queueConnect(0, Tolm::kDevicePad);
    InputTest::drain();
    PlayerControls::instance()->poll();
    GameState& game = *GameState::instance();
    game.players[0].active = 1;
    game.players[0].mission.score = 4800;
    game.players[1].active = 1;
    game.players[1].mission.score = 9000;
    HallOfFameModul* screen = HallOfFameModul::instance();
    ASSERT_TRUE(DemoTest::loadScreens({screen, SecretCodeModul::instance()}));
    screen->loadScores();
    const auto colour = [&](int rank) {
        // Label names count ranks from 1 and the table counts rows from 0, so colour(2) is the
        // label of row 1.
        const auto* found = dynamic_cast<const guiLabel*>(screen->layout.element(u"LABEL_Name" + Tolm::widen(std::to_string(rank))));
        return found != nullptr ? found->colour() : Tolm::Vec3{-1.0f, -1.0f, -1.0f};
    };
    // A row that no open name belongs to is drawn in pure white, so an exact comparison is enough
    // to tell it from a player's row.
    const auto isWhite = [](Tolm::Vec3 c) { return c.x == 1.0f && c.y == 1.0f && c.z == 1.0f; };
    int ticks = 0;
    script.click(SecretCodeModul::instance()->layout, u"BTN_CENTER")
        .then([&] { return Modul::current() == screen && ++ticks > 30; },
              [&] {
                  std::vector<std::pair<int, int>> rows;  // player, row
                  for (const NameEntry& entry : screen->entries.entries()) rows.emplace_back(entry.player, entry.row);
                  // Player 0 entered at row 1 and was pushed to row 2 by the later insertion above
                  // it. An entry that kept its old number would now type over ALDER.
                  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 2}, {1, 0}}));
                  EXPECT_FALSE(isWhite(colour(1)));
                  EXPECT_TRUE(isWhite(colour(2))) << "ALDER's row is nobody's";
                  EXPECT_FALSE(isWhite(colour(3)));
                  EXPECT_STREQ(screen->table.row(1).name.data(), "ALDER");
                  EXPECT_EQ(screen->table.row(1).score, 5000);
                  EXPECT_NE(screen->table.row(0).name[0], ' ') << "player 1 types into row 0";
                  EXPECT_NE(screen->table.row(2).name[0], ' ') << "player 0 types into row 2";
                  screen->finish(u"checked");
              });
    EXPECT_EQ(screen->run(nullptr, true, false), u"checked");
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
    ASSERT_EQ(screen->placedCodes.size(), 2u);
    // The codes stay in the order of placing, player 0 first, but each must match the final row. A
    // code left as it was at player 0's placing would still be for row 1.
    EXPECT_EQ(screen->placedCodes[0].code, screen->table.code(2)) << "player 0's code is its row's";
    EXPECT_EQ(screen->placedCodes[1].code, screen->table.code(0));
}

// Spells with pushes of the sticks alone. Each push is followed by a return to the centre, so that
// the next one counts as a new step.
TEST_F(DemoFlow, APadPlayerSpellsItsNameWithTheSticks) {
    HallOfFameModul* screen = hallForPadPlayer();
    ASSERT_TRUE(DemoTest::loadScreens({screen, SecretCodeModul::instance()}));
    screen->loadScores();
    constexpr int kSlot = 0, kLeftStick = 29, kRightStick = 30;
    // Returns a step for the script instead of sending anything now. The values are captured by
    // copy, as the step runs later, inside the run loop.
    const auto stick = [](int code, float x, float y) {
        return [code, x, y] { InputTest::queueDevice(kSlot, code, {x, y}); };
    };
    // A y of -1 goes one letter forward, so two pushes lead from A over B to C. The x of 1 moves
    // the cursor from place 0 to place 1, which shows the blank, and a y of 1 steps back from the
    // blank to Z.
    script.click(SecretCodeModul::instance()->layout, u"BTN_CENTER")
        .then([&] { return Modul::current() == screen; }, stick(kLeftStick, 0.0f, -1.0f))
        .then(stick(kLeftStick, 0.0f, 0.0f))
        .then(stick(kLeftStick, 0.0f, -1.0f))
        .then(stick(kLeftStick, 0.0f, 0.0f))
        .then(stick(kRightStick, 1.0f, 0.2f))  // the right stick's stronger x moves the cursor
        .then(stick(kRightStick, 0.0f, 0.0f))
        .then(stick(kLeftStick, 0.0f, 1.0f))  // one back from the blank the cursor moved onto
        .then(stick(kLeftStick, 0.0f, 0.0f))
        .then([&] {
            ASSERT_EQ(screen->entries.entries().size(), 1u);
            const NameEntry& entry = screen->entries.entries()[0];
            EXPECT_EQ(entry.player, 1);
            EXPECT_EQ(entry.cursor, 1);
            EXPECT_EQ(screen->table.row(0).name[0], 'C') << "two letters on, written when the cursor moved";
            // letter is an index into the screen's letters and not a character, so it has to be
            // looked up there.
            EXPECT_EQ(screen->letters[static_cast<size_t>(entry.letter)], 'Z') << "the letter before the blank";
            screen->finish(u"checked");
        });
    EXPECT_EQ(screen->run(nullptr, true, false), u"checked");
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
}

// The select that closed the last name belongs to it: held on, it does not click the back
// button that comes in focused after it, and the screen stays until select is pressed anew.
TEST_F(DemoFlow, TheSelectThatClosesANameHeldOnDoesNotLeave) {
    HallOfFameModul* screen = hallForPadPlayer();
    // Player 0 is inactive in this test, so the lead goes to the player who holds the pad.
    GameState::instance()->setMainPlayer(1);
    ASSERT_TRUE(DemoTest::loadScreens({screen, SecretCodeModul::instance()}));
    screen->loadScores();
    constexpr int kSlot = 0, kPadSelect = 9;
    // Returns a step that presses or releases the pad's select; nothing is queued until the script
    // reaches it.
    const auto select = [](bool down) { return [down] { InputTest::queueDevice(kSlot, kPadSelect, {down ? 1.0f : 0.0f}); }; };
    int closedAt = -1;
    bool leftWhileHeld = false;
    // In focus mode select works the focused button. Once the name has closed, the script keeps
    // select down for more than 100 passes, but goes on at once if the screen changes, and notes
    // which of the two happened. Only then is select let go and pressed anew.
    script.then([] { return Modul::current() == SecretCodeModul::instance(); }, [] { guiFocusMode(kGuiFocusMode); })
        .then([] { return dynamic_cast<guiButton*>(SecretCodeModul::instance()->layout.element(u"BTN_CENTER"))->isShown(); },
              select(true))
        .then(select(false))
        .then([&] { return Modul::current() == screen; }, select(true))
        .then([&] { return screen->entries.isEmpty(); }, [&] { closedAt = MenusTest::passes; })
        .then([&] { return Modul::current() != screen || MenusTest::passes - closedAt > 100; },
              [&] { leftWhileHeld = Modul::current() != screen; })
        .then(select(false))
        .then(select(true))
        .then(select(false));
    // The new press is the one that may leave, so the run has to end with the answer of the back
    // button.
    EXPECT_EQ(screen->run(nullptr, true, false), kResultExit);
    EXPECT_FALSE(leftWhileHeld) << "the select that closed the name left the screen";
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
}

// A letter of the set that a name place cannot hold is not offered: one step on from "A" is
// "B", not the "A" that U+0141 would be cut to.
TEST_F(DemoFlow, TheStickSkipsLettersANamePlaceCannotHold) {
    // The literal is in two pieces because B is a hex digit: written as one, it would be taken
    // into the escape before it. The bytes C5 81 are U+0141 in UTF-8, and its low byte 0x41 is the
    // code of A.
    MenusTest::useLetterSet("A\xC5\x81" "B");
    HallOfFameModul* screen = hallForPadPlayer();
    ASSERT_TRUE(DemoTest::loadScreens({screen, SecretCodeModul::instance()}));
    // The set is already filtered once the screen is loaded, before a name is opened.
    EXPECT_EQ(screen->letters, "AB");
    screen->loadScores();
    constexpr int kSlot = 0, kLeftStick = 29;
    const auto stick = [](float x, float y) { return [x, y] { InputTest::queueDevice(kSlot, kLeftStick, {x, y}); }; };
    // The first push goes one letter on from A. The later push to the right moves the cursor,
    // which writes the letter into the row, where the checks look for it.
    script.click(SecretCodeModul::instance()->layout, u"BTN_CENTER")
        .then([&] { return Modul::current() == screen; }, stick(0.0f, -1.0f))
        .then(stick(0.0f, 0.0f))
        .then(stick(1.0f, 0.0f))
        .then(stick(0.0f, 0.0f))
        .then([&] {
            EXPECT_EQ(screen->table.row(0).name[0], 'B');
            EXPECT_EQ(screen->table.name(0).substr(0, 1), u"B");
            screen->finish(u"checked");
        });
    EXPECT_EQ(screen->run(nullptr, true, false), u"checked");
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
}

// The hall of fame with players on SDL's virtual pads, which the game finds and reads through its
// own device code on every pass of the run loop.
class HallOfFamePads : public DemoFlow, public ControlsTest::PushedInput {
protected:
    static void SetUpTestSuite() { open(); }
    static void TearDownTestSuite() { close(); }
    // begin() follows the base fixture's SetUp and end() comes before its TearDown, so the virtual
    // pads are in use only while the menus are set up.
    void SetUp() override {
        DemoFlow::SetUp();
        begin();
        screen = HallOfFameModul::instance();
        // The third screen is the box that asks for a controller when the main player's pad goes,
        // so it must be ready before a test pulls one out.
        ASSERT_TRUE(DemoTest::loadScreens({screen, SecretCodeModul::instance(), NoWiiMoteModul::instance()}));
        screen->loadScores();
    }
    void TearDown() override {
        end();
        DemoFlow::TearDown();
    }

    // A pad plugged in before the screen runs; the game looks for pads again once its clock has
    // moved on. Pads are numbered in plugging order.
    void plug() {
        attachPad();
        pump();
        pump();
        PlayerControls::instance()->poll();
    }
    // Meant for a script step: the pad is only attached here, and the run loop has to find it. The
    // clock is moved ahead so that the next look for pads falls due without a real wait.
    void plugDuringTheRun() {
        attachPad();
        InputTest::now += 1500000;
    }
    // The select (A) button of the pad, pressed or let go.
    void select(size_t pad, bool down) { padButton(pads_[pad], SDL_CONTROLLER_BUTTON_A, down); }
    // The pad's select pressed once the focused button of the layout has come fully into view.
    void padClick(size_t pad, const LayoutGUI& layout, const char16_t* name) {
        // The step runs later and keeps the layout by reference and the name as a pointer, so both
        // must last as long as the script. Waiting for focus matters because the pad has no
        // pointer: select works whichever button is focused.
        script.then([&layout, name] {
                        auto* button = dynamic_cast<guiButton*>(layout.element(name));
                        return button != nullptr && button->isShown() && button->isFocused() &&
                               Modul::current() != Fade::instance();
                    },
                    [this, pad] { select(pad, true); }, 4, 3);
        // The release is a step of its own, so that the game sees the button down before it comes
        // up.
        script.then([this, pad] { select(pad, false); });
    }
    // Presses select without looking for a button, as closing a name needs none; the caller's
    // condition decides when.
    void padSelect(size_t pad, ScreenScript::Ready ready) {
        script.then(std::move(ready), [this, pad] { select(pad, true); });
        script.then([this, pad] { select(pad, false); });
    }
    size_t openEntries() const { return screen->entries.entries().size(); }
    // The table as the next run reads it.
    ScoreTable savedCopy() {
        // A second table reads the file from disk, so the checks show what was really saved and
        // not what the screen still holds in memory.
        ScoreTable saved(savedTable(), "/nonexistent", [](const Tolm::WString&) { return Tolm::WString(u"none"); });
        saved.loadScores();
        return saved;
    }

    HallOfFameModul* screen = nullptr;
};

TEST_F(HallOfFamePads, APlacedPlayerWhosePadIsUnpluggedLeavesWithTheNameItHas) {
    // Player 0 on the mouse (the main player) and player 1 on a pad are both placed; player 0
    // closes the name, then player 1's pad is pulled out.
    plug();
    // The rest of the test depends on this pad: without it player 1 would be signed out before the
    // unplugging that is to be tested.
    ASSERT_EQ(PlayerControls::instance()->deviceType(1), kControlsPad);
    GameState& game = *GameState::instance();
    game.players[0].mission.score = 4800;
    game.players[1].active = 1;
    game.players[1].mission.score = 9000;
    // Each step waits for what the one before it must bring about: two open names, one after
    // player 0's select, then player 1 signed out once its pad is gone. Player 0 is still there to
    // leave with the mouse.
    script.click(SecretCodeModul::instance()->layout, u"BTN_CENTER")
        .then([&] { return Modul::current() == screen && openEntries() == 2; }, [] { MenusTest::pressSelect(true); })
        .then([] { MenusTest::pressSelect(false); })
        .then([&] { return openEntries() == 1; }, [this] { detach(pads_[0]); })
        .then([&] { return game.players[1].active == 0; }, [] {})
        .click(hallOfFame(), u"BTN_BACK");
    EXPECT_EQ(screen->run(nullptr, true, false), kResultExit);
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
    EXPECT_TRUE(screen->entries.isEmpty());
    ASSERT_TRUE(std::filesystem::exists(savedTable())) << "the last entry closed and saved the table";
    const ScoreTable saved = savedCopy();
    EXPECT_EQ(saved.row(0).score, 9000);
    EXPECT_STREQ(saved.row(0).name.data(), "A    ") << "player 1's row keeps the letter it showed, and no cursor";
    EXPECT_EQ(saved.row(2).score, 4800);
    EXPECT_STREQ(saved.row(2).name.data(), "A    ");
}

TEST_F(HallOfFamePads, TheMainPlayersPadLeavingWaitsForAPadAndTheScreenStillEnds) {
    // Players 1 (the main player) and 2 on pads, both placed. The main player's pad is pulled
    // out: the box asks for a controller until another pad is plugged in, and that pad's
    // player closes the name and leaves by Back.
    plug();  // pad 0, player 1
    // The order decides who gets which pad, and the indices used with padClick and padSelect
    // follow it.
    plug();  // pad 1, player 2
    ASSERT_EQ(PlayerControls::instance()->deviceType(2), kControlsPad);
    GameState& game = *GameState::instance();
    // Without a score player 0 takes no row, so only the two pad players have names to close.
    game.players[0].mission.score = 0;
    for (int player : {1, 2}) game.players[player].active = 1;
    game.players[1].mission.score = 9000;
    game.players[2].mission.score = 4800;
    game.setMainPlayer(1);
    PlayerControls::instance()->poll();
    // padClick waits for a focused button, so the menus must have gone over to focus mode after
    // the poll with a pad player in the lead.
    ASSERT_EQ(guiFocusMode(-1), kGuiFocusMode);
    padClick(0, SecretCodeModul::instance()->layout, u"BTN_CENTER");
    script.then([&] { return Modul::current() == screen && openEntries() == 2; }, [this] { detach(pads_[0]); })
        .then([] { return Modul::current() == NoWiiMoteModul::instance(); }, [this] { plugDuringTheRun(); })
        .then([&] { return Modul::current() == screen; }, [] {});
    // Pad 2 took the slot pad 0 left: it is player 1's now.
    padSelect(1, [&] { return openEntries() == 2; });
    // Waits until player 2's name is closed, so that the two presses come one after the other and
    // this one closes the last name.
    padSelect(2, [&] { return openEntries() == 1; });
    padClick(2, hallOfFame(), u"BTN_BACK");
    EXPECT_EQ(screen->run(nullptr, true, false), kResultExit);
    EXPECT_TRUE(script.done()) << "stopped after step " << script.position();
    // Player 1 keeps the lead through the loss of its pad; player 2, whose pad stayed in, does not
    // take over.
    EXPECT_EQ(game.mainPlayerIndex, 1);
    const ScoreTable saved = savedCopy();
    // Rows 0 and 2, with the old 5000 between them, show that both names were kept and saved
    // although the box interrupted the entry.
    EXPECT_EQ(saved.row(0).score, 9000);
    EXPECT_EQ(saved.row(2).score, 4800);
}

}  // namespace
