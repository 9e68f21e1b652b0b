// Bonus definition files, the pop-ups' timing and their placement.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "LevelFakes.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/WorkingFolder.h"
#include "game/level/Bonus.h"
#include "game/shell/Localisation.h"
#include "game/shell/ShellFiles.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace LevelTest {
namespace {

using Level::BonusDef;
using Level::BonusEntry;

// Follows bonuses from their definition text to the points that reach a player's score. The plain
// tests hand strings straight to the name and key parsers; the Bonuses fixture adds helper
// rectangles, in-memory archives and definitions pushed by hand. Loading, awarding and the pop-ups
// share the one list Level::bonusDefs(), so a test defines before it awards, and the looped tests
// empty the list between cases. One call of updateBonusPopups is one tick, and the timing tests
// count calls to find where a phase changes. The result is read from the score in GameState, which
// the points reach when a pop-up lands.
Tolm::WString wide(const std::string& s) { return Tolm::WString(s.begin(), s.end()); }

class Bonuses : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        activatePlayers({0, 1});
        level().start();
        // The helpers for icon id 1, each as x, y, width and height. The name and score lie at
        // different distances from the icon, so swapped or absolute rectangles show up in the load
        // test. No set is added for id 7, which another test needs to be missing.
        hud.rects[u"HELPER_IcoB1"] = {0.5f, 0.25f, 0.2f, 0.2f};
        hud.rects[u"HELPER_NameB1"] = {0.75f, 0.3f, 0.4f, 0.1f};
        hud.rects[u"HELPER_ScoreB1"] = {0.5f, 0.5f, 0.2f, 0.1f};
    }
    // An archive of the entries, kept for the test.
    const Blob& archive(const std::vector<std::pair<std::string, std::string>>& entries) {
        BlobWriter writer;
        for (const auto& [name, text] : entries) EXPECT_TRUE(writer.add(name, {text.begin(), text.end()}));
        // The fixture owns the blob, so the reference stays good only until the next call replaces
        // it. A test can hold one archive from here at a time.
        blob_ = std::make_unique<Blob>("ai.zip", writer.build(), nullptr);
        return *blob_;
    }
    BonusDef load(const std::string& path, const std::string& text) {
        const Blob& blob = archive({{path, text}});
        BonusDef def;
        def.load(path, level(), hud, blob);
        return def;
    }
    // A definition of the points, with a sound so that its cool-down shows.
    int define(const std::string& name, int points) {
        BonusDef def;
        def.name = name;
        def.points = points;
        // Not a real buffer, only a value that is not null. Nothing may read through it.
        def.sound = reinterpret_cast<Tolm::Sound_Buffer*>(0x10);
        Level::bonusDefs().push_back(def);
        // The index of the definition just pushed: 0 for the first one in an empty list. It goes
        // stale once a test clears the list.
        return static_cast<int>(Level::bonusDefs().size()) - 1;
    }
    std::unique_ptr<Blob> blob_;
};

// The name starts after the "_" of the file name, or after the last "/" when there is none, and
// runs to the extension's "." or to the end of the path. The rows with bonuses.old have a "." in
// the folder: taking the first "." of the path as the end would put it before the name's start.
TEST(BonusFile, NamesFromEntryPaths) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"assets/bonuses/bonus_HEAD.txt", "HEAD"},
        {"assets/bonuses/HEAD.txt", "HEAD"},
        {"assets/bonuses/CHAIN2.txt", "CHAIN2"},
        {"assets/bonuses/bonus_SNIPER", "SNIPER"},        // no "."
        {"assets/bonuses.old/bonus_SNIPER.txt", "SNIPER"},  // a "." before the "_"
        {"assets/bonuses.old/SNIPER", "SNIPER"},
        {"HEAD", "HEAD"},
        {"assets/bonuses/bonus_.txt", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Level::bonusNameFromPath(c.path), c.name) << c.path;
}

// The value starts two places after the line's first colon. In "Points:12" the colon is at index
// 6, so reading starts at index 8 and gives 2. A key counts wherever it stands in a line that has
// a colon, so "Icon id: 4 Points: 9" sets both fields from the same "4 Points: 9", and both become
// 4.
TEST(BonusFile, KeysAndValues) {
    struct Case {
        const char* name;
        std::vector<const char*> lines;
        // Kept apart from the number, because 0 is the icon id both of a file without the key and
        // of a bare "Icon id:".
        bool hasIcon;
        int icon;
        const char* sound;
        int points;
    } cases[] = {
        {"all three", {"Icon id: 3", "Sound: bonus/ding.wav", "Points: 100"}, true, 3, "bonus/ding.wav", 100},
        {"no Points", {"Icon id: 1"}, true, 1, "", 0},
        {"no Icon id", {"Points: 50"}, false, 0, "", 50},
        {"negative points", {"Points: -250"}, false, 0, "", -250},
        {"later line overrides", {"Points: 5", "Points: 7"}, false, 0, "", 7},
        {"line ends at its colon", {"Points:", "Icon id:"}, true, 0, "", 0},
        {"one character after the colon is skipped", {"Points:12"}, false, 0, "", 2},
        {"two keys share the value", {"Icon id: 4 Points: 9"}, true, 4, "", 4},
        {"lines without a colon are ignored", {"Points 40", "# Icon id 2"}, false, 0, "", 0},
        {"not a number", {"Points: lots"}, false, 0, "", 0},
        {"saturates", {"Points: 99999999999"}, false, 0, "", 2147483647},
        {"spaces leave the sound name", {"Sound:  a b.wav "}, false, 0, "ab.wav", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Tolm::WString> lines;
        for (const char* line : c.lines) lines.push_back(wide(line));
        const Level::BonusFileContents file = Level::readBonusFile(lines);
        EXPECT_EQ(file.hasIcon, c.hasIcon);
        EXPECT_EQ(file.iconId, c.icon);
        EXPECT_EQ(file.sound, c.sound);
        EXPECT_EQ(file.points, c.points);
    }
}

TEST_F(Bonuses, LoadTakesIconRectanglesSoundAndPoints) {
    // The archive keeps its names in lower case.
    const BonusDef def = load("assets/bonuses/bonus_head.txt", "Icon id: 1\r\nSound: ding.wav\r\nPoints: 100\r\n");
    EXPECT_EQ(def.name, "head");
    EXPECT_EQ(def.displayName, u"NULL") << "no language loaded";
    EXPECT_NE(def.image, nullptr);
    // The rectangles are stored relative to the icon's corner at 0.5, 0.25. The name at 0.75, 0.3
    // becomes 0.25, 0.05 and the score at 0.5, 0.5 becomes 0, 0.25; widths and heights stay as
    // they are.
    const float name[4] = {0.25f, 0.05f, 0.4f, 0.1f}, score[4] = {0.0f, 0.25f, 0.2f, 0.1f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(def.nameRect[i], name[i]) << i;
        EXPECT_FLOAT_EQ(def.scoreRect[i], score[i]) << i;
    }
    // The whole list is compared, so the load may ask for this sound once and for no other.
    EXPECT_EQ(audio.soundRequests, std::vector<std::string>{"ding.wav"});
    EXPECT_NE(def.sound, nullptr);
    EXPECT_EQ(def.points, 100);
}

TEST_F(Bonuses, LoadWithoutIconOrWithAnIconTheHudLacks) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {{"no Icon id", "Points: 10\n"}, {"HELPER_IcoB7 missing", "Icon id: 7\nPoints: 10\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BonusDef def = load("assets/bonuses/CHAIN2.txt", c.text);
        // The name keeps its capitals here because it comes from the path given to load, not from
        // the archive's own listing.
        EXPECT_EQ(def.name, "CHAIN2");
        EXPECT_EQ(def.image, nullptr);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(def.nameRect[i] + def.scoreRect[i], 0.0f);
        EXPECT_EQ(def.points, 10);
        EXPECT_EQ(def.sound, nullptr);
    }
}

TEST_F(Bonuses, LoadAllListsTheArchiveFolder) {
    // The third entry lies outside the bonus folder and must not become a definition. The first
    // two are expected in the order they were added, head before chain2, so the list is not sorted
    // by name.
    const Blob& blob = archive({{"assets/bonuses/bonus_HEAD.txt", "Points: 100\n"},
                                {"assets/bonuses/CHAIN2.txt", "Points: 20\n"},
                                {"assets/enemies/x.cpl", "A\n"}});
    Level::loadBonusDefs(blob, level(), hud);
    ASSERT_EQ(Level::bonusDefs().size(), 2u);
    EXPECT_EQ(Level::bonusDefs()[0].name, "head") << "the archive lists names in lower case";
    EXPECT_EQ(Level::bonusDefs()[0].points, 100);
    EXPECT_EQ(Level::bonusDefs()[1].name, "chain2");
}

// Every bonus of the sample level archive shows its name in its pop-up: the language's texts
// hold its key as the archive names the bonus's file, in lower case.
TEST_F(Bonuses, TheSampleBonusesHaveTheirNames) {
    WorkingFolder inRun(TOLM_RUN_DIR);
    ASSERT_TRUE(inRun.entered());
    const Blob archive("data/ai.zip", nullptr);
    ASSERT_EQ(archive.status(), Blob::Status::Loaded);
    // Loaded before the definitions, since each one takes its display name from the language's
    // texts while it loads.
    Tolm::localisation.load("en");
    Level::loadBonusDefs(archive, level(), hud);
    std::vector<std::string> names;
    for (const BonusDef& def : Level::bonusDefs()) {
        names.push_back(def.name);
        EXPECT_NE(def.displayName, u"NULL") << def.name;
        EXPECT_FALSE(def.displayName.empty()) << def.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"head", "qtebonus"}));
    // The texts are shared by the whole program. English must not stay in them, as the load test
    // above expects the display name "NULL".
    Tolm::localisation.load("none");
}

// Three awards in one tick: each grows 101 ticks and holds 101 while the later ones wait;
// the next starts growing on the tick after the one before began its flight.
TEST_F(Bonuses, PopupsGrowAndHoldOneAtATime) {
    define("HEAD", 100);
    for (int i = 0; i < 3; ++i) level().awardBonus("HEAD", 0, u"");
    // A reference to the player's list itself, which stays good while landed entries are removed
    // from it. Index 0 then means the next pop-up in the queue.
    std::vector<BonusEntry>& entries = level().bonusEntries[0];
    using enum Level::BonusPopupState;
    using States = std::vector<Level::BonusPopupState>;
    const auto states = [&] {
        States s;
        for (const BonusEntry& e : entries) s.push_back(e.state);
        return s;
    };
    level().updateBonusPopups();
    EXPECT_EQ(states(), (States{Growing, Waiting, Waiting}));
    EXPECT_EQ(Level::bonusDefs()[0].cooldownMs, 5000);
    // The call above was tick 1, so this loop stops after tick 100, one short of the change to
    // Holding.
    for (int t = 2; t <= 100; ++t) level().updateBonusPopups();
    EXPECT_EQ(states(), (States{Growing, Waiting, Waiting}));
    level().updateBonusPopups();  // 101
    EXPECT_EQ(states(), (States{Holding, Waiting, Waiting}));
    for (int t = 102; t <= 201; ++t) level().updateBonusPopups();
    EXPECT_EQ(states(), (States{Holding, Waiting, Waiting}));
    level().updateBonusPopups();  // 202
    EXPECT_EQ(states(), (States{Leaving, Waiting, Waiting}));
    level().updateBonusPopups();  // 203
    EXPECT_EQ(states(), (States{Leaving, Growing, Waiting}));
    for (int t = 204; t <= 302; ++t) level().updateBonusPopups();
    EXPECT_EQ(GameState::instance()->players[0].mission.score, 0);
    EXPECT_EQ(entries.size(), 3u);
    // The first pop-up has been leaving since tick 202, so it lands 101 ticks later and is
    // removed. The second began to grow on tick 203 and has now had its 101 ticks, so it turns to
    // Holding in this same call.
    level().updateBonusPopups();  // 303: the first lands
    EXPECT_EQ(GameState::instance()->players[0].mission.score, 100);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].state, Holding);
    EXPECT_EQ(entries[1].state, Waiting);
}

// The phases' lengths come from the tuning file in ms. One of minus millions of seconds is the
// lowest int: a plain step past it wrapped to the highest, the pop-up stayed for months and
// every later award of the player waited behind it. Any length below 0 runs out at once.
TEST_F(Bonuses, PhasesFarBelowZeroRunOutAtOnce) {
    ShellFolder folder;
    // As seconds, -3000000 would be -3000000000 ms, which lies below the lowest int of
    // -2147483648, so all three phases get the extreme length described above.
    folder.folder.write("data/game.twk", "header\n18:-3000000\n19:-3000000\n20:-3000000\n");
    Tolm::loadTweaks();
    define("HEAD", 100);
    level().awardBonus("HEAD", 0, u"");
    // Ten ticks are a cap: a pop-up that got stuck fails the check below instead of looping
    // without end.
    for (int t = 0; t < 10 && !level().bonusEntries[0].empty(); ++t) level().updateBonusPopups();
    EXPECT_TRUE(level().bonusEntries[0].empty());
    EXPECT_EQ(GameState::instance()->players[0].mission.score, 100);
    // The tuning values are global, so they are loaded again without the three lines. Otherwise
    // the tests that count phases of 101 ticks would run with the negative lengths.
    folder.folder.write("data/game.twk", "header\n");
    Tolm::loadTweaks();
}

TEST_F(Bonuses, LandingPointsNeverTakeTheScoreBelowZero) {
    struct Case {
        const char* name;
        int before, points, after;
    } cases[] = {{"lowered", 200, -50, 150}, {"held at 0", 30, -100, 0}, {"raised", 0, 25, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level::bonusDefs().clear();
        define("PENALTY", c.points);
        GameState::instance()->players[1].mission.score = c.before;
        // Awarded in lower case though defined as PENALTY: the definition is found whatever the
        // case of its name.
        level().awardBonus("penalty", 1, u"");
        // 303 ticks are the whole life of a pop-up that does not have to wait, so the points land
        // in the last call.
        for (int t = 0; t < 303; ++t) level().updateBonusPopups();
        EXPECT_TRUE(level().bonusEntries[1].empty());
        EXPECT_EQ(GameState::instance()->players[1].mission.score, c.after);
    }
}

// Points come from the bonus files up to the int's limits: a landing and the level's end add
// them without wrapping, stopping at the score's top and floored at 0.
TEST_F(Bonuses, PointsStopAtTheScoresLimitsWhenTheyLandAndAtTheLevelsEnd) {
    struct Case {
        const char* name;
        int32_t before;
        std::vector<int32_t> points;
        int32_t after;
    } cases[] = {{"just under the top", INT32_MAX - 10, {100}, INT32_MAX},
                 {"two huge bonuses", 0, {2000000000, 2000000000}, INT32_MAX},
                 {"at the top already", INT32_MAX, {INT32_MAX}, INT32_MAX},
                 {"lowest penalty on a score a script took below 0", -10, {INT32_MIN}, 0},
                 {"ordinary", 5, {20, -3}, 22}};
    // Each row runs by both ways points can reach the score. Two bonuses of 2000000000 would make
    // 4000000000, which stops at 2147483647; a score of -10 with the lowest int as penalty ends at
    // 0; and 5 + 20 - 3 gives 22.
    for (const bool atTheEnd : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (atTheEnd ? ", at the level's end" : ", landed"));
            Level::bonusDefs().clear();
            level().bonusEntries[1].clear();
            for (size_t i = 0; i < c.points.size(); ++i) {
                // Each bonus gets its own name, so that an award finds its own points and not
                // those of the row's first definition.
                define("B" + std::to_string(i), c.points[i]);
                level().awardBonus("B" + std::to_string(i), 1, u"");
            }
            int32_t& score = GameState::instance()->players[1].mission.score;
            score = c.before;
            if (atTheEnd) {
                level().endLevel(true, false);
            } else {
                // A second pop-up starts on tick 203 and lands on tick 505, so 2000 leaves ample
                // room and still ends the loop if one never lands.
                for (int t = 0; t < 2000 && !level().bonusEntries[1].empty(); ++t) level().updateBonusPopups();
                EXPECT_TRUE(level().bonusEntries[1].empty());
            }
            EXPECT_EQ(score, c.after);
        }
}

TEST_F(Bonuses, AwardWithoutDefinitionRunsItsPhasesUndrawnForNothing) {
    define("HEAD", 100);
    GameState::instance()->players[0].mission.score = 10;
    level().awardBonus("NO_SUCH_BONUS", 0, u"");
    ASSERT_EQ(level().bonusEntries[0].size(), 1u);
    EXPECT_EQ(level().bonusEntries[0][0].definition, -1);
    hud.rects[u"HELPER_BonusP1"] = {0.0f, 0.0f, 0.2f, 0.2f};
    level().awardBonus("HEAD", 1, u" x2");  // drawn beside it, mirrored
    // 150 ticks take the pop-up through growing and into holding, drawn after each one. The entry
    // with definition -1 must be passed over while drawing, since it is no index into the list.
    for (int t = 0; t < 150; ++t) {
        level().updateBonusPopups();
        level().drawBonusPopups();
    }
    EXPECT_EQ(Level::bonusDefs()[0].cooldownMs, 5000) << "set by the defined award alone";
    for (int t = 150; t < 303; ++t) level().updateBonusPopups();
    EXPECT_TRUE(level().bonusEntries[0].empty());
    EXPECT_EQ(GameState::instance()->players[0].mission.score, 10);
}

TEST_F(Bonuses, PlacementScalesAboutThePopupsCentre) {
    hud.rects[u"HELPER_BonusP1"] = {0.0f, 0.0f, 0.2f, 0.1f};
    hud.rects[u"HELPER_BonusEndP1"] = {1.0f, 0.5f, 0.2f, 0.1f};
    // Both players get the same rectangles, so the mirroring is the only difference between their
    // rows.
    hud.rects[u"HELPER_BonusP2"] = hud.rects[u"HELPER_BonusP1"];
    hud.rects[u"HELPER_BonusEndP2"] = hud.rects[u"HELPER_BonusEndP1"];
    const float nameRect[4] = {0.2f, 0.0f, 0.3f, 0.1f}, scoreRect[4] = {0.0f, 0.1f, 0.2f, 0.05f};
    // The resting pop-up is 0.2 by 0.1 with its centre at 0.1, 0.05. At scale 1.6 it is 0.32 by
    // 0.16, so its corner moves to 0.1 - 0.16 = -0.06 and 0.05 - 0.08 = -0.03. Half way to the end
    // its centre is 0.6, 0.3, and half the size puts the corner at 0.55, 0.275.
    struct Case {
        const char* name;
        float phase;
        int player;
        float scale;
        Tolm::Rect icon;
    } cases[] = {
        {"phase 0.5 grows to 1.6", 0.5f, 0, 1.6f, {-0.06f, -0.03f, 0.32f, 0.16f}},
        {"phase 1.5 is half way, half size", 1.5f, 0, 0.5f, {0.55f, 0.275f, 0.1f, 0.05f}},
        {"player 2 is mirrored", 0.5f, 1, 1.6f, {0.26f, -0.03f, -0.32f, 0.16f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float popup[4];
        // Two steps: this gives the unscaled rectangle on the way from the start helper to the end
        // helper, and placeBonusPopup then scales it about its centre.
        level().bonusPopupRect(c.phase, c.player, popup);
        const Level::BonusPopupPlacement at = Level::placeBonusPopup(popup, c.phase, 0.6f, nameRect, scoreRect, c.player);
        EXPECT_FLOAT_EQ(at.scale, c.scale);
        EXPECT_NEAR(at.icon.x, c.icon.x, 1e-5f);
        EXPECT_NEAR(at.icon.y, c.icon.y, 1e-5f);
        EXPECT_NEAR(at.icon.width, c.icon.width, 1e-5f);
        EXPECT_NEAR(at.icon.height, c.icon.height, 1e-5f);
        EXPECT_GT(at.name.width, 0.0f) << "text rectangles keep a positive width";
        EXPECT_NEAR(at.name.width, 0.3f * c.scale, 1e-5f);
        // This also holds for the mirrored icon, whose width is negative: 0.26 - 0.16 is 0.1, the
        // same centre as player 1's.
        const float cx = at.icon.x + at.icon.width / 2.0f;
        // The name lies right of the centre, or left of it when mirrored.
        EXPECT_EQ(at.name.x > cx, c.player == 0) << at.name.x << " " << cx;
    }
}

}  // namespace
}  // namespace LevelTest
