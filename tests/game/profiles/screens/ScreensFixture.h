#pragma once
// The profile screens on the menus' fixture, in a working folder of their own: the run
// folder's data linked in, with the test's own rank list and achievement definitions, and a
// data home of its own for the profile and leaderboard files. Player 0 (mouse and keyboard)
// is the main player with a profile in slot 0 named "Test". Screens are loaded through the
// background loader and ticked one by one with the main player's logical buttons held.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Eventually.h"
#include "engine/files/TempFolder.h"
#include "game/gui/ElementAccess.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/MenusFixture.h"
#include "game/menus/profile/AchievementsScreen.h"
#include "game/menus/profile/HallOfFame.h"
#include "game/menus/profile/Leaderboard.h"
#include "game/menus/profile/RanksScreen.h"
#include "game/menus/profile/ScreenElements.h"
#include "game/menus/profile/UpgradeTree.h"
#include "game/profiles/AchievementTable.h"
#include "game/profiles/ProfileFiles.h"
#include "game/state/CommonAssets.h"
#include "game/state/Ranks.h"

namespace ProfileScreensTest {

// Ranks with these thresholds, keys "Rank N" / "Rank Name N" / "Rank Title N" (N from 1).
inline std::string rankFile(const std::vector<int>& thresholds) {
    std::string text;
    for (size_t i = 0; i < thresholds.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        text += "\"Rank " + n + "\" \"Rank Name " + n + "\" \"Rank Title " + n + "\" \"" +
                std::to_string(thresholds[i]) + "\"\n";
    }
    return text;
}

// Count definitions of 10 points each named "A0", "A1", ...; grades cycle gold, silver, bronze.
inline std::string achievementFile(int count, int points = 10) {
    static const char* const grades[] = {"gold", "silver", "bronze"};
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\"A" + std::to_string(i) + "\" \"" + grades[i % 3] + "\" \"" + std::to_string(points) + "\"\n";
    return text;
}

class ScreensFixture : public MenusTest::MenusFixture {
protected:
    void SetUp() override {
        MenusFixture::SetUp();
        const char* home = std::getenv("XDG_DATA_HOME");
        oldHome_ = home != nullptr ? home : "";
        hadHome_ = home != nullptr;
        setenv("XDG_DATA_HOME", folder_.file("home").c_str(), 1);
        // The run folder's data, but the rank list and the definitions are the test's.
        std::filesystem::create_directories(folder_.file("data"));
        for (const auto& entry : std::filesystem::directory_iterator(std::string(TOLM_RUN_DIR) + "/data")) {
            const std::string name = entry.path().filename().string();
            if (name == "ranks.txt" || name == "achievements") continue;
            std::filesystem::create_directory_symlink(entry.path(), folder_.file("data/" + name));
        }
        ASSERT_EQ(chdir(folder_.path().c_str()), 0);
        // The overlay the game state draws every screen under (the save icon among it).
        enter(*CommonAssets::instance());
        setData(rankFile({0, 10, 25, 45}), achievementFile(10));
    }
    void TearDown() override {
        for (Modul* screen : std::initializer_list<Modul*>{newRanks::instance(), newAchievements::instance(),
                                                           newHallOfFame::instance(), newUpgradeTree::instance()})
            if (screen->loaded) screen->unload();
        if (CommonAssets::instance()->loaded) CommonAssets::instance()->unload();
        CommonAssets::instance(true);
        newRanks::instance(true);
        newAchievements::instance(true);
        newHallOfFame::instance(true);
        newUpgradeTree::instance(true);
        hallPagingRepeat() = {};
        resetLeaderboard();
        resetRankTableForTests();
        clearAchievementDefinitions();
        frameMoving = 0;
        MenusFixture::TearDown();
        if (hadHome_)
            setenv("XDG_DATA_HOME", oldHome_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    // New rank list and definitions; the main player's profile is fresh again, its first
    // earned flags set.
    void setData(const std::string& ranks, const std::string& achievements, int earned = 0) {
        folder_.write("data/ranks.txt", ranks);
        folder_.write("data/achievements", achievements);
        resetRankTableForTests();
        clearAchievementDefinitions();
        loadAchievementDefinitions();
        PlayerProfile& profile = player().profile;
        profile.reset(true);
        profile.name = u"Test";
        profile.slot = 0;
        for (int i = 0; i < earned && i < static_cast<int>(profile.achievements.size()); ++i)
            profile.achievements[static_cast<size_t>(i)] = true;
    }
    static PlayerInfo& player() { return GameState::instance()->players[0]; }

    // Loads the screen through the background loader and enters it.
    static void enter(Modul& screen) {
        if (!screen.loaded) {
            screen.load();
            ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
            loader.setPaused(false);
            EXPECT_TRUE(Tolm::Test::eventually([&] { return screen.isLoaded(); }));
            loader.setPaused(true);
        }
        screen.enter();
    }
    // One tick with these logical buttons of the main player held (the previous poll's
    // buttons become the previous state).
    static void tick(Modul& screen, std::initializer_list<int> held = {}) {
        PlayerControls& controls = *PlayerControls::instance();
        std::copy(&controls.current[0][0], &controls.current[0][0] + sizeof controls.current, &controls.previous[0][0]);
        std::fill(&controls.current[0][0], &controls.current[0][0] + sizeof controls.current, uint8_t{0});
        for (int button : held) controls.current[0][button] = 1;
        screen.update();
    }
    static void ticks(Modul& screen, int count, std::initializer_list<int> held = {}) {
        for (int i = 0; i < count; ++i) tick(screen, held);
    }
    // Ticks until the screen's panel is fully shown (float steps of 0.025 reach 1 on the 41st)
    // and the shared frame has arrived (80 ticks), as a player finds the screen.
    template <class Screen>
    static void ticksUntilShown(Screen& screen) {
        for (int i = 0; i < 200 && (screen.panelVisibility < 1.0f || frameMoving != 0); ++i) tick(screen);
        ASSERT_EQ(screen.panelVisibility, 1.0f);
        ASSERT_EQ(frameMoving, 0);
    }
    // Starts the shared frame moving again, as a screen's start does.
    static void moveFrame() {
        for (FrameTarget& target : menuManagerModul::instance()->frameTargets) target.progress = 0.0f;
        frameMoving = 1;
    }
    // The button as the pointer clicks it: the screen sees the click on its next tick.
    static void click(const LayoutGUI& layout, const char16_t* name) {
        guiButton* b = Elements::button(layout, name);
        ASSERT_NE(b, nullptr) << "no button";
        b->clicked = true;
    }
    static float alpha(const LayoutGUI& layout, const Tolm::WString& name) {
        ElementGUI* element = layout.element(name);
        if (auto* b = dynamic_cast<guiButton*>(element)) return b->alphaMultiplier;
        if (auto* c = dynamic_cast<guiCanvas*>(element)) return c->alphaMultiplier;
        if (auto* l = dynamic_cast<guiLabel*>(element)) return l->alphaMultiplier;
        ADD_FAILURE() << "no element";
        return -1.0f;
    }
    static Tolm::WString labelText(const LayoutGUI& layout, const Tolm::WString& name) {
        const guiLabel* l = Elements::label(layout, name);
        return l != nullptr ? l->text() : u"<missing>";
    }
    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempFolder folder_;

private:
    std::string oldHome_;
    bool hadHome_ = false;
};

// The fixture with one screen under test.
template <class Screen>
class ScreenTest : public ScreensFixture {
protected:
    static Screen& screen() { return *Screen::instance(); }
    static const LayoutGUI& layout() { return screen().layout; }
};

}  // namespace ProfileScreensTest
