// The game flow over scripted screens and a level whose runs answer from a script: the paths
// between the screens, the defeat popups and retries, the booking of a mission, the awards,
// the armory points, the rank-up notices, and what is unloaded, deleted and loaded again
// around a level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <deque>
#include <fstream>
#include <iterator>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DataHome.h"
#include "MenusFixture.h"
#include "audio/manager/SoundCategory.h"
#include "engine/strings/WideNarrow.h"
#include "game/SampleTexts.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/level/Level.h"
#include "game/menus/Briefing.h"
#include "game/menus/Credits.h"
#include "game/menus/FailedSaveBox.h"
#include "game/menus/MissionSummary.h"
#include "game/menus/StoryScreen.h"
#include "game/menus/LevelFades.h"
#include "game/menus/MenuScreens.h"
#include "game/profiles/AchievementTable.h"
#include "game/profiles/ProfileFiles.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/PushedInput.h"
#include "game/shell/Campaigns.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/Tweaks.h"
#include "game/state/CommonAssets.h"

namespace {

using MenusTest::MenusFixture;

std::vector<std::string> journal;
std::map<std::string, std::deque<std::string>> scripts;
// What is looked at while the mission summary shows.
std::function<void()> duringSummary;

// The next answer of a screen; a screen out of answers ends the flow.
Tolm::WString answer(const std::string& screen) {
    std::deque<std::string>& script = scripts[screen];
    if (script.empty()) {
        menuManagerModul::instance()->state.clear();
        return u"STOP";
    }
    const std::string next = script.front();
    script.pop_front();
    return Tolm::widen(next);
}

// A screen that registers its animators as the menu screens do (the main menu also stagger
// records), steps and draws every registry when it runs, and answers from the script.
class ScriptedScreen : public Modul {
public:
    explicit ScriptedScreen(std::string label) { name = std::move(label); }
    ~ScriptedScreen() override { journal.push_back(name + " deleted"); }
    Tolm::WString run(Modul*, bool, bool) override {
        journal.push_back(name);
        if (name == "summary" && duringSummary) duringSummary();
        menuManagerModul& menus = *menuManagerModul::instance();
        menus.setSlideDirection(this, 1);
        menus.setFadeDirection(this, 1, -1);
        for (int tick = 0; tick < 3; ++tick) {
            menus.updateStaggerAnimators();
            menus.updateSlideAnimators(this);
            menus.updateFadeAnimators();
        }
        menus.drawFadeAnimators();
        menus.drawStaggerAnimators();
        menus.drawSlideAnimators();
        return answer(name);
    }
    void start() override {
        menuManagerModul& menus = *menuManagerModul::instance();
        if (name == "mainMenu") menus.setStaggerAnimators(this, {StaggerAnimator{0, 0.0f, &button_, 0}});
        menus.setSlideAnimators(this, {SlideAnimator{0, 0.0f, &button_, true}});
        menus.setFadeAnimators(this, {FadeAnimator(&canvas_)});
        menus.setStaggerDirection(this, 0);
        menus.setSlideDirection(this, 0);
        menus.setFadeDirection(this, 0, -1);
    }
    void unload() override {
        journal.push_back(name + " unload");
        loaded = false;
    }
    void update() override {}
    void render() override {}
    void loadResources() override {}
    void refreshHints() override {}

private:
    static inline const Tolm::Rect kNoRects[guiButton::kStates] = {};
    guiButton button_{{}, kNoRects, Tolm::Rect{}, u""};
    guiCanvas canvas_{"", Tolm::Rect{}};
};

class ScriptedPopup : public PopupModul {
public:
    Tolm::WString run(Modul*, bool, bool) override {
        std::string line = "popup" + std::to_string(buttonMode) + " " + Tolm::narrow(message);
        if (buttonMode == kThreeButtons) line += " [" + Tolm::narrow(leftCaption) + "|" + Tolm::narrow(centreCaption) + "|" +
                                               Tolm::narrow(rightCaption) + "]";
        if (buttonMode == kTwoButtons) line += " [" + Tolm::narrow(leftCaption) + "|" + Tolm::narrow(rightCaption) + "]";
        line += initialFocus == kFocusLeft ? " focus left" : " focus right";
        journal.push_back(line);
        return answer("popup");
    }
};

// A level whose runs answer from the script: "SAVE DEFEAT" saves a checkpoint first.
class TestLevel : public Level::Level {
public:
    void start() override {}
    Tolm::WString run(Modul*, bool, bool) override {
        journal.push_back(std::string("level retry=") + (continueFromCheckpoint ? "1" : "0"));
        fadesFromTheMenus = menus == &levelFades();
        if (duringRun) duringRun();
        Tolm::WString r = answer("level");
        if (r == u"SAVE DEFEAT") {
            saveCheckpoint();
            r = kResultDefeat;
        }
        return r;
    }
    static inline bool fadesFromTheMenus = false;
    // What happens to the players while the level runs.
    static inline std::function<void()> duringRun;
    void unload() override {
        journal.push_back("level unload");
        Level::unload();
    }
};

int selection = 0;
bool loadFails = false;
std::unique_ptr<TestLevel> level;
std::map<std::string, std::unique_ptr<ScriptedScreen>> screens;
ScriptedPopup popup1, popup2;
std::vector<Tolm::WString> notices;
// What happens to the players while the armory screen is open.
std::function<void()> duringUpgradeTree;

MenuScreens::Getter getter(const std::string& label) {
    return [label](bool destroy) -> Modul* {
        if (destroy) {
            screens.erase(label);
            return nullptr;
        }
        std::unique_ptr<ScriptedScreen>& screen = screens[label];
        if (!screen) screen = std::make_unique<ScriptedScreen>(label);
        return screen.get();
    };
}

int nextInCampaign(int id) {
    for (const std::vector<int>* order : {&Tolm::normalCampaignOrder, &Tolm::hardCampaignOrder}) {
        const auto found = std::find(order->begin(), order->end(), id);
        if (found != order->end() && found + 1 != order->end()) return *(found + 1);
    }
    return id == Tolm::normalCampaignOrder.back() ? Tolm::hardCampaignOrder.front() : -1;
}

const char* const kAwards[] = {
    "Achievement Mission 1", "Achievement Mission 2", "Achievement Mission 4", "Achievement Mission 6",
    "Achievement Mission 7", "Achievement Mission 10", "Achievement Mission 12",
    "Achievement no checkpoint on last mission", "Achievement no destruction", "Achievement red barrels",
    "Achievement QTE", "Achievement Rookie", "Achievement Veteran", "Achievement high accuracy",
    "Achievement sniper accuracy", "Achievement high HP"};

class GameFlow : public MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        Tolm::loadTweaks();
        Tolm::fillCampaignOrders();
        GameState& game = *GameState::instance();
        for (PlayerInfo& player : game.players) player = PlayerInfo();
        clearAchievementDefinitions();
        for (const char* award : kAwards) AchievementTable::instance().definitions.push_back({Tolm::widen(award), u"", 1});
        activate(0);
        game.setMainPlayer(0);
        CommonAssets::instance()->load();
        Tolm::backgroundLoader().setPaused(false);
        ASSERT_TRUE(Tolm::Test::eventually([] { return CommonAssets::instance()->isLoaded(); }));
        journal.clear();
        scripts.clear();
        selection = 0;
        loadFails = false;
        saved = menuScreens();
        MenuScreens& table = menuScreens();
        for (auto [field, label] : std::initializer_list<std::pair<MenuScreens::Getter MenuScreens::*, const char*>>{
                 {&MenuScreens::mainMenu, "mainMenu"}, {&MenuScreens::options, "options"},
                 {&MenuScreens::hallOfFame, "hallOfFame"}, {&MenuScreens::ranks, "ranks"},
                 {&MenuScreens::achievements, "achievements"}, {&MenuScreens::missionsList, "missionsList"},
                 {&MenuScreens::upgradeTree, "upgradeTree"}, {&MenuScreens::briefing, "briefing"},
                 {&MenuScreens::summary, "summary"}, {&MenuScreens::credits, "credits"},
                 {&MenuScreens::story, "story"}, {&MenuScreens::login, "login"},
                 {&MenuScreens::extraPreload, "extraPreload"}})
            table.*field = getter(label);
        table.popup = [](bool) -> PopupModul* { return &popup1; };
        table.popup2 = [](bool) -> PopupModul* { return &popup2; };
        table.level = [](bool destroy) -> Level::Level* {
            if (destroy) {
                journal.push_back("level deleted");
                level.reset();
                return nullptr;
            }
            if (!level) level = std::make_unique<TestLevel>();
            return level.get();
        };
        table.frameLayout = [] { return nullptr; };
        table.clearFirstShowing = [] {};
        table.showOptions = [](Modul*) { return getter("options")(false)->run(nullptr, true, false); };
        table.currentMissionId = [] { return selection; };
        table.selectNextMission = [] {
            journal.push_back("select next");
            selection = nextInCampaign(selection);
        };
        table.showUpgradeTree = [](int player, bool rankUp) {
            journal.push_back("upgradeTree " + std::to_string(player) + (rankUp ? " rank-up" : ""));
            if (duringUpgradeTree) duringUpgradeTree();
            return answer("upgradeTree");
        };
        table.showBriefing = [](Modul*, bool storyShown) {
            journal.push_back(std::string("briefing story=") + (storyShown ? "1" : "0"));
            return answer("briefing");
        };
        table.showStory = [](const Tolm::WString& key) {
            journal.push_back("story " + Tolm::narrow(key));
            return Tolm::WString(kResultDone);
        };
        table.setRankUpNotices = [](const std::vector<Tolm::WString>& list) { notices = list; };
        table.showLoading = [](const std::string& mode, const std::vector<Modul*>& list) {
            std::string line = "loading " + mode + ":";
            for (Modul* screen : list) {
                line += " " + screen->name;
                screen->load();
            }
            journal.push_back(line);
            return Tolm::WString(kResultLoadSuccessful);
        };
        table.levelLoadFailed = [] { return loadFails; };
        notices.clear();
    }
    void TearDown() override {
        // The after-game load (kLoadModeAfterGame) asked for the popups' pictures; they go back
        // before the loader ends.
        for (PopupModul* popup : {static_cast<PopupModul*>(&popup1), static_cast<PopupModul*>(&popup2)})
            if (popup->loaded) popup->unload();
        menuScreens() = saved;
        screens.clear();
        level.reset();
        Level::Level::forgetCheckpoint();
        TestLevel::duringRun = nullptr;
        duringUpgradeTree = nullptr;
        duringSummary = nullptr;
        if (CommonAssets::instance()->loaded) CommonAssets::instance()->unload();
        CommonAssets::instance(true);
        clearAchievementDefinitions();
        MenusFixture::TearDown();
    }

    static void activate(int player) {
        PlayerInfo& info = GameState::instance()->players[player];
        info.active = 1;
        info.profile.earnsAchievements = 1;
        info.profile.achievements.assign(std::size(kAwards), false);
    }
    // Runs the whole flow; the main menu's answers come first in its script.
    void runFlow() {
        journal.clear();
        menuManagerModul* menus = menuManagerModul::instance();
        menus->load();  // as the start-up's loading screen does
        EXPECT_EQ(menus->run(nullptr, true, false), kResultBye);
    }
    // The journal's lines without those of the screens' own bookkeeping.
    static std::vector<std::string> path() {
        std::vector<std::string> kept;
        for (const std::string& line : journal)
            if (line.find(" unload") == std::string::npos && line.find(" deleted") == std::string::npos &&
                line.rfind("loading ", 0) != 0)
                kept.push_back(line);
        return kept;
    }
    static std::set<std::string> awards(int player) {
        std::set<std::string> got;
        const std::vector<bool>& flags = GameState::instance()->players[player].profile.achievements;
        for (size_t i = 0; i < flags.size(); ++i)
            if (flags[i]) got.insert(kAwards[i]);
        return got;
    }
    MissionRecord& record(int player, int mission) {
        return *GameState::instance()->players[player].profile.missionRecord(mission);
    }

    MenuScreens saved;
};

TEST(CampaignLength, ValuesOutsideOneToTwelveTakeTwelve) {
    const struct {
        int value, taken;
    } rows[] = {{0, 12}, {-3, 12}, {13, 12}, {1, 1}, {12, 12}, {6, 6}};
    for (const auto& row : rows) EXPECT_EQ(Tolm::campaignLengthFromTuning(row.value), row.taken) << row.value;
}

TEST_F(GameFlow, PathsBetweenTheMenuScreens) {
    const struct {
        std::map<std::string, std::deque<std::string>> script;
        std::vector<std::string> path;
    } rows[] = {
        {{{"mainMenu", {"PLAY", "HALL", "ANYTHING"}}, {"missionsList", {"MAINMENU"}}, {"hallOfFame", {"BACK"}}},
         {"mainMenu", "missionsList", "mainMenu", "hallOfFame", "mainMenu", "mainMenu"}},
        {{{"mainMenu", {"RANKS"}}, {"ranks", {"ACHIEVEMENTS", "MAINPLAYER_CHANGED"}}, {"achievements", {"BACK"}}},
         {"mainMenu", "ranks", "achievements", "ranks", "mainMenu"}},
        {{{"mainMenu", {"OPTIONS", "ARMORY"}}, {"options", {"NOPE", "MAINMENU"}}, {"upgradeTree", {"BACK"}}},
         {"mainMenu", "options", "options", "mainMenu", "upgradeTree 0", "mainMenu"}},
        {{{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE", "CONTINUE"}}, {"briefing", {"MISSIONLIST", "MAINMENU"}}},
         {"mainMenu", "missionsList", "briefing story=1", "missionsList", "briefing story=1", "mainMenu"}},
    };
    for (const auto& row : rows) {
        scripts = row.script;
        selection = 22;
        runFlow();
        std::vector<std::string> got = path();
        for (std::string& line : got)
            if (line.rfind("story ", 0) == 0) line.clear();
        got.erase(std::remove(got.begin(), got.end(), std::string()), got.end());
        EXPECT_EQ(got, row.path);
    }
}

TEST_F(GameFlow, DefeatEndings) {
    const struct {
        const char* name;
        std::deque<std::string> level, popup;
        std::vector<std::string> screensAfter;  // what runs after the level
        bool booked;
    } rows[] = {
        {"quit after DEFEAT", {"DEFEAT"}, {"RIGHT", "RIGHT"}, {"missionsList"}, true},
        {"quit after CANNOT_KILL_DEFEAT", {"CANNOT_KILL_DEFEAT"}, {"RIGHT", "RIGHT"}, {"mainMenu"}, false},
        {"main player changed in the popup", {"DEFEAT"}, {"MAINPLAYER_CHANGED"}, {"mainMenu"}, false},
        {"main player changed in the level", {"MAINPLAYER_CHANGED"}, {}, {"mainMenu"}, false},
    };
    for (const auto& row : rows) {
        GameState::instance()->players[0].profile.missions.assign(28, MissionRecord{});
        scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"briefing", {"START"}},
                   {"level", row.level}, {"popup", row.popup}};
        selection = 1;
        runFlow();
        const std::vector<std::string> got = path();
        const auto played = std::find(got.begin(), got.end(), "level retry=0");
        ASSERT_NE(played, got.end()) << row.name;
        std::vector<std::string> after;
        for (auto it = played + 1; it != got.end(); ++it)
            if (it->rfind("popup", 0) != 0 && *it != "select next") after.push_back(*it);
        EXPECT_EQ(after.front(), row.screensAfter.front()) << row.name;
        EXPECT_EQ(selection, row.booked ? 2 : 1) << row.name << ": the selection moves on only when booked";
        EXPECT_FALSE(Level::Level::checkpointSaved()) << row.name;
    }
}

TEST_F(GameFlow, DefeatPopupsRetriesAndTheCheckpoint) {
    scripts = {{"mainMenu", {"PLAY"}},
               {"missionsList", {"CONTINUE"}},
               {"briefing", {"START"}},
               // Restart, then a checkpoint saved during the retry, then resume from it after a
               // change of mind at the confirmation, then restart from the three buttons.
               {"level", {"DEFEAT", "SAVE DEFEAT", "DEFEAT", "VICTORY"}},
               {"popup", {"LEFT", "RIGHT", "LEFT", "LEFT", "CENTER", "RIGHT"}},
               {"summary", {"PLAY"}}};
    selection = 1;
    runFlow();
    const std::vector<std::string> expected = {
        "mainMenu",
        "missionsList",
        "briefing story=0",
        "level retry=0",
        "popup2 DEFEAT_INFO_TEXT [Restart|Quit] focus left",
        "level retry=0",
        "popup3 DEFEAT_INFO_TEXT [Checkpoint|Restart|Quit] focus left",
        "popup2 Do you really want to quit? [No|Yes] focus right",
        "popup3 DEFEAT_INFO_TEXT [Checkpoint|Restart|Quit] focus left",
        "level retry=1",
        "popup3 DEFEAT_INFO_TEXT [Checkpoint|Restart|Quit] focus left",
        "popup2 Restart the mission? [No|Yes] focus right",
        "level retry=0",
    };
    std::vector<std::string> got = path();
    for (std::string& line : got) {
        const std::string info = Tolm::narrow(sampleText(u"DEFEAT_INFO"));
        if (const size_t at = line.find(info); at != std::string::npos) line.replace(at, info.size(), "DEFEAT_INFO_TEXT");
    }
    ASSERT_GE(got.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(record(0, 1).completed, 1);
}

TEST_F(GameFlow, VictoriesAtTheEndOfEachCampaign) {
    const struct {
        int mission;
        const char* congratulations;
        int unlocked;  // -1 none
    } rows[] = {{9, "Congratulations Normal", 23}, {19, "Congratulations Veteran", -1}};
    for (const auto& row : rows) {
        GameState::instance()->players[0].profile.missions.assign(28, MissionRecord{});
        scripts = {{"mainMenu", {"PLAY"}},    {"missionsList", {"CONTINUE"}}, {"briefing", {"START"}},
                   {"level", {"VICTORY"}},    {"popup", {"CENTER"}},         {"summary", {"PLAY"}}};
        selection = row.mission;
        runFlow();
        const std::vector<std::string> got = path();
        const auto at = std::find(got.begin(), got.end(), "level retry=0");
        ASSERT_NE(at, got.end());
        ASSERT_GE(got.end() - at, 6);
        const std::vector<std::string> after(at + 1, at + 6);
        EXPECT_EQ(after[0], "story Epilogue") << row.mission;
        EXPECT_EQ(after[1], "credits") << row.mission;
        EXPECT_EQ(after[2].rfind("popup1 " + Tolm::narrow(sampleText(Tolm::widen(row.congratulations))), 0),
                  0u)
            << after[2];
        EXPECT_EQ(after[3], "select next");
        EXPECT_EQ(after[4], "summary");
        for (int id = 0; id < 24; ++id)
            EXPECT_EQ(record(0, id).unlocked, id == row.unlocked ? 1 : 0) << row.mission << " " << id;
        EXPECT_EQ(record(0, row.mission).completed, 1);
        EXPECT_EQ(selection, row.unlocked);
    }
}

TEST_F(GameFlow, AwardsAfterAVictory) {
    struct Row {
        const char* name;
        int mission;
        std::function<void(TestLevel&, PlayerInfo&)> setUp;
        std::set<std::string> expected;
    };
    const std::set<std::string> usual = {"Achievement no destruction", "Achievement high HP"};
    const auto with = [&](std::set<std::string> more) {
        more.insert(usual.begin(), usual.end());
        return more;
    };
    const Row rows[] = {
        {"mission 0", 0, [](TestLevel&, PlayerInfo&) {}, with({"Achievement Mission 1"})},
        {"mission 20", 20, [](TestLevel&, PlayerInfo&) {}, with({"Achievement Mission 6"})},
        {"mission 3 has no HP award", 3, [](TestLevel&, PlayerInfo&) {}, {"Achievement Mission 4", "Achievement no destruction"}},
        {"hurt", 2, [](TestLevel&, PlayerInfo& p) { p.unhurt = 0; }, {"Achievement no destruction"}},
        {"destroyed something", 2, [](TestLevel&, PlayerInfo& p) { p.mission.objectsDestroyed = 1; },
         {"Achievement high HP"}},
        {"all barrels", 2,
         [](TestLevel& l, PlayerInfo&) {
             l.destroyedCount = 3;
             l.map.barrelCount = 3;
         },
         with({"Achievement red barrels"})},
        {"no barrels", 2, [](TestLevel&, PlayerInfo&) {}, usual},
        {"QTE passed", 2, [](TestLevel& l, PlayerInfo&) { l.qteResult = 0; }, with({"Achievement QTE"})},
        {"accuracy 40", 2,
         [](TestLevel&, PlayerInfo& p) {
             p.mission.hits = 4;
             p.mission.roundsShot = 10;  // two of them throws
             p.mission.grenadesThrown = 2;
         },
         with({"Achievement high accuracy"})},
        {"accuracy of thirty million shots", 2,
         [](TestLevel&, PlayerInfo& p) {
             p.mission.hits = 30000000;
             p.mission.roundsShot = 30000000;
         },
         with({"Achievement high accuracy"})},
        {"accuracy 39", 2,
         [](TestLevel&, PlayerInfo& p) {
             p.mission.hits = 39;
             p.mission.roundsShot = 100;
         },
         usual},
        {"sniper", 2,
         [](TestLevel&, PlayerInfo& p) {
             p.mission.sniperShots = 2;
             p.mission.sniperHits = 2;
         },
         with({"Achievement sniper accuracy"})},
        {"last hard mission from the start", 19, [](TestLevel&, PlayerInfo&) {},
         with({"Achievement no checkpoint on last mission"})},
        {"last hard mission from a checkpoint", 19, [](TestLevel& l, PlayerInfo&) { l.restoredFromCheckpoint = true; },
         usual},
        {"rookie", 9,
         [](TestLevel&, PlayerInfo& p) {
             for (int id : Tolm::normalCampaignOrder) p.profile.missionRecord(id)->completed = 1;
         },
         with({"Achievement Mission 12", "Achievement Rookie"})},
    };
    for (const Row& row : rows) {
        GameState& game = *GameState::instance();
        game.players[0] = PlayerInfo();
        activate(0);
        scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"briefing", {"START"}},
                   {"level", {"VICTORY"}}, {"popup", {"CENTER"}},         {"summary", {"PLAY"}}};
        selection = row.mission;
        // The level's run sets what the row wants once the flow cleared the records.
        struct RowLevel : TestLevel {
            const Row* row = nullptr;
            Tolm::WString run(Modul* p, bool d, bool u) override {
                TestLevel::run(p, d, u);
                PlayerInfo& player = GameState::instance()->players[0];
                player.fromLevelStart = 1;
                row->setUp(*this, player);
                return kResultVictory;
            }
        };
        auto rowLevel = std::make_unique<RowLevel>();
        rowLevel->row = &row;
        level = std::move(rowLevel);
        runFlow();
        EXPECT_EQ(awards(0), row.expected) << row.name;
    }
}

TEST_F(GameFlow, BookedCountersStopAtTheirLimit) {
    GameState& game = *GameState::instance();
    game.players[0] = PlayerInfo();
    activate(0);
    MissionRecord& stored = record(0, 2);
    stored.kills = 2147000000;
    stored.timeSeconds = 30000000;
    stored.headshots = 5;
    scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"briefing", {"START"}},
               {"level", {"VICTORY"}}, {"popup", {"CENTER"}},         {"summary", {"PLAY"}}};
    selection = 2;
    struct BigLevel : TestLevel {
        Tolm::WString run(Modul* p, bool d, bool u) override {
            TestLevel::run(p, d, u);
            MissionRecord& played = GameState::instance()->players[0].mission;
            played.kills = 30000000;
            played.timeSeconds = 30000000;
            played.headshots = 7;
            return kResultVictory;
        }
    };
    level = std::make_unique<BigLevel>();
    runFlow();
    EXPECT_EQ(record(0, 2).kills, 2147483647) << "held at the limit, not wrapped";
    EXPECT_EQ(record(0, 2).timeSeconds, 60000000);
    EXPECT_EQ(record(0, 2).headshots, 12);
}

TEST_F(GameFlow, ArmoryPointsUpToFourteenOwned) {
    const struct {
        int points, upgrades;  // bought upgrades besides the two a profile starts with
        int earned;
    } rows[] = {{11, 1, 1}, {12, 1, 0}, {0, 0, 1}, {std::numeric_limits<int32_t>::max(), 1, 0}};
    for (const auto& row : rows) {
        GameState& game = *GameState::instance();
        game.players[0] = PlayerInfo();
        activate(0);
        PlayerProfile& profile = game.players[0].profile;
        profile.armoryPoints = row.points;
        for (int i = 0; i < row.upgrades; ++i) profile.upgrades[2 + i] = {5, 1};
        // Mission 1 (position 2) pairs with mission 2 (position 3), completed before.
        profile.missionRecord(2)->completed = 1;
        scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"briefing", {"START"}},
                   {"level", {"VICTORY"}}, {"summary", {"PLAY"}},         {"upgradeTree", {"BACK"}}};
        selection = 1;
        runFlow();
        EXPECT_EQ(profile.armoryPoints, row.points + row.earned) << row.points + 2 + row.upgrades << " owned";
        const std::vector<std::string> got = path();
        EXPECT_NE(std::find(got.begin(), got.end(), "upgradeTree 0 rank-up"), got.end())
            << "a player with points goes to the armory after the summary";
    }
}

// The point a victory earns is in the profile's file by the time the summary shows: the game
// can be left from any screen, and a point only in memory would be lost with it.
TEST_F(GameFlow, AnEarnedArmoryPointIsSavedBeforeTheSummary) {
    DataHome home;
    resetProfileList();
    const int slot = createProfile(kResultArmory);
    ASSERT_GE(slot, 0);
    PlayerProfile& profile = GameState::instance()->players[0].profile;
    profile.assignSlot(slot);
    ASSERT_TRUE(profile.load());
    // Mission 1 (position 2) pairs with mission 2 (position 3), completed before.
    profile.missionRecord(2)->completed = 1;
    int pointsOnDisk = -1;
    duringSummary = [&] {
        PlayerProfile onDisk;
        onDisk.assignSlot(slot);
        if (onDisk.load()) pointsOnDisk = onDisk.armoryPoints;
    };
    scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"briefing", {"START"}},
               {"level", {"VICTORY"}}, {"summary", {"PLAY"}},         {"upgradeTree", {"BACK"}}};
    selection = 1;
    runFlow();
    EXPECT_EQ(profile.armoryPoints, 1);
    EXPECT_EQ(pointsOnDisk, 1);
    resetProfileList();
}

TEST_F(GameFlow, RankUpNoticesSkipEmptySlots) {
    activate(2);
    scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"briefing", {"START"}},
               {"level", {"VICTORY"}}, {"summary", {"PLAY"}}};
    selection = 0;
    runFlow();
    ASSERT_EQ(notices.size(), 2u) << "both players rose in rank";
    for (const Tolm::WString& notice : notices)
        EXPECT_EQ(Tolm::narrow(notice), "Guest is now Insignia 3 Private First Class");
}

// The flow with player 1 on one of SDL's virtual pads, read through the game's own device code.
class GameFlowPads : public GameFlow, public ControlsTest::PushedInput {
protected:
    static void SetUpTestSuite() { open(); }
    static void TearDownTestSuite() { close(); }
    void SetUp() override {
        GameFlow::SetUp();
        begin();
    }
    void TearDown() override {
        end();
        GameFlow::TearDown();
    }
};

// Two players with armory points; the second one's pad is pulled out while the first spends.
// The armory is not opened for a player who is gone: it would make that player the main one
// and wait for a controller nobody holds.
TEST_F(GameFlowPads, TheArmoryAfterAVictorySkipsAPlayerWhosePadWasPulledOut) {
    attachPad();
    pump();
    pump();
    PlayerControls::instance()->poll();
    ASSERT_EQ(PlayerControls::instance()->deviceType(1), kControlsPad);
    GameState& game = *GameState::instance();
    activate(1);
    for (int spender : {0, 1}) game.players[spender].profile.armoryPoints = 1;
    // The armory screen updates the players every tick, as every menu screen does.
    duringUpgradeTree = [this] {
        if (pads_[0].handle != nullptr) detach(pads_[0]);
        pump();
        PlayerControls::instance()->poll();
        GameState::instance()->updatePlayers(nullptr);
    };
    scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"briefing", {"START", "MISSIONLIST"}},
               {"level", {"VICTORY"}}, {"summary", {"PLAY"}}, {"upgradeTree", {"BACK", "BACK"}}};
    selection = 1;
    runFlow();
    EXPECT_EQ(game.players[1].active, 0) << "the pad's player left";
    const std::vector<std::string> got = path();
    std::vector<std::string> trees;
    for (const std::string& line : got)
        if (line.rfind("upgradeTree", 0) == 0) trees.push_back(line);
    EXPECT_EQ(trees, std::vector<std::string>{"upgradeTree 0 rank-up"});
    EXPECT_EQ(std::count(got.begin(), got.end(), "briefing story=0"), 2) << "on to the next mission's briefing";
}

// A player who leaves during the level takes no notice along, and one who takes the freed slot
// meanwhile is not told of a change measured against the leaver's rank.
TEST_F(GameFlow, RankUpNoticesOnlyForPlayersWhoStayed) {
    const struct {
        const char* what;
        bool joiner;
    } rows[] = {{"the second player leaves", false}, {"another player takes the second slot", true}};
    for (const auto& row : rows) {
        GameState& game = *GameState::instance();
        for (PlayerInfo& player : game.players) player = PlayerInfo();
        activate(0);
        activate(1);
        // A higher rank than anyone reaches in one mission, so a leaver's title would change.
        game.players[1].profile.achievements.assign(std::size(kAwards), true);
        TestLevel::duringRun = [joiner = row.joiner] {
            GameState::instance()->removePlayer(1);
            if (joiner) {
                activate(1);
                GameState::instance()->players[1].profile.name = u"Bob";
                GameState::instance()->players[1].profile.slot = 3;
            }
        };
        scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"briefing", {"START"}},
                   {"level", {"VICTORY"}}, {"summary", {"PLAY"}}};
        selection = 0;
        notices.clear();
        runFlow();
        ASSERT_EQ(notices.size(), 1u) << row.what;
        EXPECT_EQ(Tolm::narrow(notices[0]), "Guest is now Insignia 3 Private First Class") << row.what;
    }
}

TEST_F(GameFlow, AFailedLevelLoadReturnsToTheMissionsListWithNothingBooked) {
    loadFails = true;
    scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE", "MAINMENU"}}, {"briefing", {"START"}},
               {"level", {"VICTORY"}}};
    selection = 4;
    runFlow();
    const std::vector<std::string> got = path();
    EXPECT_EQ(std::count(got.begin(), got.end(), "level retry=0"), 0) << "not played";
    EXPECT_EQ(std::count(got.begin(), got.end(), "missionsList"), 2);
    // The loading screen told the player; the flow tells nothing again over the after-game load.
    const auto popup = std::find_if(got.begin(), got.end(), [](const std::string& line) { return line.rfind("popup", 0) == 0; });
    EXPECT_EQ(popup, got.end()) << *popup;
    EXPECT_EQ(selection, 4);
    EXPECT_EQ(record(0, 4).completed, 0);
}

// Every save fails from the level on: the achievement earned in it, the victory booked after
// it, the next mission's. The player is told once, over the menus after the level, before the
// summary; the files saved before stay as they were.
TEST_F(GameFlow, AFailedSaveIsToldOnceOverTheMenusAfterTheLevel) {
    DataHome home;
    resetProfileList();
    const int slot = createProfile(u"Sam");
    ASSERT_GE(slot, 0);
    PlayerProfile& profile = GameState::instance()->players[0].profile;
    profile.assignSlot(slot);
    ASSERT_TRUE(profile.load());
    profile.save();
    const std::vector<std::string> files = {home.savedFile("profiles/00.prof"), home.savedFile("profiles/00.ach")};
    const auto bytes = [&] {
        std::vector<std::string> all;
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    };
    const std::vector<std::string> before = bytes();
    setProfileFileFaults({{}, [](const std::string&) { return true; }, ENOSPC});
    TestLevel::duringRun = [] {
        GameState::instance()->awardAchievement(u"Achievement QTE", 0);
        journal.push_back("awarded");
    };
    scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"briefing", {"START", "START"}},
               {"level", {"VICTORY", "VICTORY"}}, {"summary", {"PLAY"}}, {"popup", {"CENTER"}}};
    selection = 4;
    testing::internal::CaptureStdout();
    runFlow();
    testing::internal::GetCapturedStdout();
    setProfileFileFaults({});
    const std::vector<std::string> got = path();
    ASSERT_EQ(std::count(got.begin(), got.end(), "awarded"), 2) << "both missions played";
    const std::string told = "popup1 " + Tolm::narrow(failedSaveMessage(ENOSPC));
    const auto isTold = [&](const std::string& line) { return line.rfind(told, 0) == 0; };
    EXPECT_EQ(std::count_if(got.begin(), got.end(), isTold), 1) << "not told once";
    const auto popup = std::find_if(got.begin(), got.end(), isTold);
    ASSERT_NE(popup, got.end()) << "no word of the failed saves";
    EXPECT_LT(std::find(got.begin(), got.end(), "awarded"), popup) << "told before the level was over";
    EXPECT_LT(popup, std::find(got.begin(), got.end(), "summary")) << "the summary came first";
    EXPECT_EQ(bytes(), before);
    resetProfileList();
}

// The box's text for each kind of cause, from the sample texts: what the player can do about
// it, or the system's own words.
TEST_F(GameFlow, TheFailedSaveBoxSaysWhy) {
    const std::string full = "Your progress is not being saved: the disk is full. What was saved before is kept.";
    const std::string readOnly = "Your progress is not being saved: the saved-games folder cannot be written (it is "
                                 "read-only, or you have no permission). What was saved before is kept.";
    const struct {
        int cause;
        std::string text;
    } rows[] = {{ENOSPC, full},   {EDQUOT, full},   {EFBIG, full}, {EROFS, readOnly},
                {EACCES, readOnly}, {EPERM, readOnly},
                {EIO, "Your progress is not being saved: Input/output error. What was saved before is kept."}};
    for (const auto& row : rows) EXPECT_EQ(Tolm::narrow(failedSaveMessage(row.cause)), row.text) << row.cause;
}

TEST_F(GameFlow, UnloadsDeletionsAndTheAfterGameListAroundALevel) {
    scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"briefing", {"START"}},
               {"level", {"END"}}};
    selection = 5;
    runFlow();
    std::vector<std::string> around;
    bool inside = false;
    for (const std::string& line : journal) {
        if (line == "briefing story=0") inside = true;
        if (inside && (line.find(" unload") != std::string::npos || line.find(" deleted") != std::string::npos ||
                       line.rfind("loading ", 0) == 0))
            around.push_back(line);
        if (line.rfind("loading AFTERGAME", 0) == 0) break;
    }
    const std::vector<std::string> expected = {
        "hallOfFame unload",   "hallOfFame deleted",   "ranks unload",       "ranks deleted",
        "missionsList unload", "missionsList deleted", "briefing unload",    "briefing deleted",
        "upgradeTree unload",  "upgradeTree deleted",  "summary unload",     "summary deleted",
        "achievements unload", "achievements deleted", "credits unload",     "credits deleted",
        "story unload",        "story deleted",        "login unload",       "login deleted",
        "loading INGAME: Level", "extraPreload unload", "level unload",     "level deleted",
        "loading AFTERGAME: extraPreload hallOfFame ranks missionsList briefing upgradeTree summary achievements "
        "PopupModul PopupModul credits story login",
    };
    EXPECT_EQ(around, expected);
    EXPECT_TRUE(TestLevel::fadesFromTheMenus) << "the level fades through the fade screen";
    EXPECT_EQ(selection, nextInCampaign(5)) << "END books the run and moves the selection on";
}

}  // namespace

namespace {

// Under AddressSanitizer: the screens deleted and rebuilt around each level leave no record
// behind that points into them.
TEST_F(GameFlow, TwoPlayCyclesWithScreensThatRegisterAnimators) {
    scripts = {{"mainMenu", {"PLAY", "PLAY"}},
               {"missionsList", {"CONTINUE", "MAINMENU", "CONTINUE"}},
               {"briefing", {"START", "START"}},
               {"level", {"VICTORY", "END"}},
               {"summary", {"PLAY"}}};
    selection = 1;
    runFlow();
    const std::vector<std::string> got = path();
    EXPECT_EQ(std::count(got.begin(), got.end(), "level retry=0"), 2);
    menuManagerModul& menus = *menuManagerModul::instance();
    EXPECT_EQ(menus.staggerAnimators.size(), 1u) << "the main menu's, kept across levels";
    EXPECT_EQ(menus.slideAnimators.count(screens["mainMenu"].get()), 1u);
}

}  // namespace

// The flow through the real story screen, briefing, credits and summary, driven by clicks and
// the select button once each screen is ready for them; the main menu, the missions list and
// the level stay scripted.
TEST_F(GameFlow, TheRealScreensBetweenTheListAndTheLevel) {
    for (auto field : {&MenuScreens::briefing, &MenuScreens::summary, &MenuScreens::credits, &MenuScreens::story})
        menuScreens().*field = saved.*field;
    menuScreens().showBriefing = saved.showBriefing;
    menuScreens().showStory = saved.showStory;
    menuScreens().setRankUpNotices = saved.setRankUpNotices;
    const struct {
        int mission;
        std::vector<std::string> voices;
        bool credits;
    } rows[] = {{22, {"plot/story_rm_intro.ogg", "plot/story_23.ogg", "plot/story_01.ogg"}, false},
                // The sample has no voice of mission 10; the veteran campaign's story comes next.
                {9, {"plot/epilogue.ogg", "plot/story_vm_intro.ogg"}, true}};
    for (const auto& row : rows) {
        // As the start-up's loading screen does.
        for (Modul* screen : std::initializer_list<Modul*>{plotScreen::instance(), newMissionDebrif::instance(),
                                                           newMissionSummary::instance(), newCreditsModul::instance()}) {
            screen->load();
            ASSERT_TRUE(Tolm::Test::eventually([screen] { return screen->isLoaded(); }));
        }
        GameState::instance()->players[0].profile.missions.assign(28, MissionRecord{});
        scripts = {{"mainMenu", {"PLAY"}}, {"missionsList", {"CONTINUE"}}, {"level", {"VICTORY"}},
                   {"popup", {"CENTER"}}};
        selection = row.mission;
        int briefings = 0;
        bool creditsRan = false;
        std::vector<std::string> voices;
        MenusTest::onPass = [&](int) {
            for (const auto& entry : SoundManager::instance()->entries(kSoundVoice))
                if (std::find(voices.begin(), voices.end(), entry.name) == voices.end()) voices.push_back(entry.name);
            Modul* current = Modul::current();
            auto* story = plotScreen::instance();
            MenusTest::pressSelect((current == story && story->inputDelayMs >= 500) ||
                                   current == newCreditsModul::instance());
            creditsRan = creditsRan || current == newCreditsModul::instance();
            if (auto* briefing = dynamic_cast<newMissionDebrif*>(current);
                briefing != nullptr && briefing->descriptionVisibility >= 1.0f && frameMoving == 0 &&
                briefing->pendingResult.empty()) {
                // Play the first mission; back to the list from the next one's briefing.
                const char16_t* name = briefings++ == 0 ? u"BTN_PLAYMISSION" : u"BTN_BACK";
                dynamic_cast<guiButton*>(briefing->layout.element(name))->clicked = true;
            }
            if (auto* summary = dynamic_cast<newMissionSummary*>(current); summary != nullptr && summary->panelVisibility >= 1.0f)
                dynamic_cast<guiButton*>(summary->layout.element(u"BTN_Continue"))->clicked = true;
        };
        runFlow();
        MenusTest::onPass = nullptr;
        MenusTest::pressSelect(false);
        EXPECT_EQ(record(0, row.mission).completed, 1) << row.mission;
        EXPECT_EQ(creditsRan, row.credits) << row.mission;
        EXPECT_EQ(voices, row.voices) << row.mission;
        const std::vector<std::string> got = path();
        EXPECT_EQ(got.back(), "missionsList") << "back from the next mission's briefing";
        for (Modul* screen : std::initializer_list<Modul*>{newMissionDebrif::instance(), newMissionSummary::instance(),
                                                           newCreditsModul::instance(), plotScreen::instance()})
            if (screen->loaded) screen->unload();
        // The registries hold the screens' elements: they go first.
        menuManagerModul::instance(true);
        newMissionDebrif::instance(true);
        newMissionSummary::instance(true);
        newCreditsModul::instance(true);
        plotScreen::instance(true);
    }
}
