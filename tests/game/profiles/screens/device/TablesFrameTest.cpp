// The ranks screen's table and the hall of fame's table drawn through the frame pipeline at
// 320 x 180 and read back: each row shows the look its rank or place gives it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "MenuFrameFixture.h"
#include "draw2d/Image.h"
#include "engine/files/TempFolder.h"
#include "engine/math/Screen.h"
#include "render/RenderView.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/menus/MenuManager.h"
#include "game/menus/profile/HallOfFame.h"
#include "game/menus/profile/RanksScreen.h"
#include "game/profiles/AchievementTable.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
#include "game/state/GameState.h"
#include "game/state/Ranks.h"
#include "render/DeferredRelease.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

int red(uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
int blue(uint32_t p) { return static_cast<int>(p & 0xFF); }

class TablesFrame : public MenuFrameTest {
protected:
    void SetUp() override {
        MenuFrameTest::SetUp();
        if (HasFatalFailure()) return;
        Tolm::loadFonts(Tolm::kUiScale);
        registerStandardRecognizers();
        Tolm::localisation.load("en");
        clearAchievementDefinitions();
        loadAchievementDefinitions();
        resetRankTableForTests();
        useScreen(kWidth, kHeight);
    }
    void TearDown() override {
        newRanks::instance(true);
        newHallOfFame::instance(true);
        resetLeaderboard();
        menuManagerModul::instance(true);
        GameState::instance(true);
        images_.clear();
        clearAchievementDefinitions();
        resetRankTableForTests();
        clearRecognizersForTests();
        Tolm::releaseFonts();
        MenuFrameTest::TearDown();
    }
    // The layout's pictures, loaded here (the screens' own requests go through the
    // background loader, which this fixture does not run).
    void givePictures(const LayoutGUI& layout, const std::string& folder) {
        for (const auto& [name, element] : layout.elements()) {
            if (auto* canvas = dynamic_cast<guiCanvas*>(element)) canvas->setImage(image(canvas->imagePath()));
            if (auto* button = dynamic_cast<guiButton*>(element))
                for (int s = 0; s < guiButton::kStates; ++s)
                    button->setStateImage(s, {image(folder + "button.png"), button->originalStateImage(s).rect});
        }
    }
    Tolm::Image* image(const std::string& path) {
        auto& slot = images_[path];
        if (!slot) {
            slot = std::make_unique<Tolm::Image>();
            EXPECT_TRUE(slot->load(path.c_str(), 8)) << path;
        }
        return slot.get();
    }
    template <class Draw>
    std::vector<uint32_t> frame(const char* name, Draw draw) {
        queue_->reset();
        queue_->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        Tolm::beginSceneFrame(nullptr, queue_);
        draw();
        Tolm::endSceneFrame();
        const std::vector<uint32_t> pixels = drawFrame(kWidth, kHeight);
        savePicture(name, pixels, kWidth, kHeight);
        return pixels;
    }
    // The pixel at layout coordinates (1920 x 1080).
    static uint32_t at(const std::vector<uint32_t>& pixels, int x, int y) {
        return pixels[static_cast<size_t>(y * kHeight / 1080 * kWidth + x * kWidth / 1920)];
    }
    // The sample tables' rows: the first row's top and the pitch, in layout coordinates.
    static constexpr int kFirstRowTop = 248;
    static constexpr int kRowPitch = 56;
    // Row r's centre, right of its texts.
    static uint32_t rowPixel(const std::vector<uint32_t>& pixels, int row) {
        return at(pixels, 1690, kFirstRowTop + (row - 1) * kRowPitch + 24);
    }

    std::map<std::string, std::unique_ptr<Tolm::Image>> images_;
};

TEST_F(TablesFrame, RankTableShowsPassedCurrentAndLockedRows) {
    // At least 20 % of the sample's points put the player a few ranks up; the rows above the
    // current rank are locked.
    PlayerInfo& player = GameState::instance()->players[0];
    player.profile.reset(true);
    for (size_t i = 0; i < player.profile.achievements.size() && player.achievementPercent() < 20; ++i)
        player.profile.achievements[i] = true;
    const int current = player.rankIndex();
    ASSERT_GT(current, 0);
    newRanks& ranks = *newRanks::instance();
    ASSERT_EQ(ranks.ranks.size(), 9u);
    ranks.layout.load("data/menu/new/ranks/");
    givePictures(ranks.layout, "data/menu/new/ranks/");
    ranks.start();
    ranks.panelVisibility = 1.0f;
    const std::vector<uint32_t> pixels = frame("RankTable", [&] { ranks.drawRankTable(); });
    for (int row = 1; row <= 9; ++row) {
        const int index = 9 - row;
        const uint32_t p = rowPixel(pixels, row);
        if (index < current)
            EXPECT_GT(red(p), 100) << "passed rank " << index << " in its gold row";
        else
            EXPECT_LT(red(p), 60) << "rank " << index << " in a dark row";
    }
    // White text in the current rank's name column.
    bool text = false;
    const int row = 9 - current;
    for (int x = 640; x < 1340; x += 3)
        for (int y = kFirstRowTop + (row - 1) * kRowPitch; y < kFirstRowTop + row * kRowPitch - 8; y += 3)
            if (red(at(pixels, x, y)) > 200) text = true;
    EXPECT_TRUE(text);
}

TEST_F(TablesFrame, HallOfFameRowsShowPodiumNewestLineAndTheRest) {
    newHallOfFame& hall = *newHallOfFame::instance();
    hall.loadLabelFonts();
    hall.layout.setLabelFonts(hall.labelFonts);
    hall.layout.load("data/menu/new/hallOfFame/");
    givePictures(hall.layout, "data/menu/new/hallOfFame/");
    hall.start();
    // Entries as the leaderboard gives them, best first; the file's first line comes fifth.
    const char16_t* names[] = {u"Beth", u"Carl", u"Dora", u"Emil", u"Aaron", u"Fay"};
    for (int i = 0; i < 6; ++i)
        hall.entries.push_back({i == 4 ? 0 : i + 1, i % 3, names[i], 900 - i * 100});
    hall.place = 2;
    hall.panelVisibility = 1.0f;
    // The board counts as read once a read is done; an empty data home gives an empty read.
    TempFolder home;
    const std::string ownHome = std::getenv("XDG_DATA_HOME") != nullptr ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    std::vector<LeaderboardEntry> none;
    int place = 0;
    readLeaderboard(none, place);
    setenv("XDG_DATA_HOME", ownHome.c_str(), 1);
    ASSERT_TRUE(isLeaderboardReady());
    const std::vector<uint32_t> pixels = frame("HallOfFame", [&] {
        hall.placeTable();
        hall.layout.drawAll();
    });
    for (int row = 1; row <= 3; ++row) EXPECT_GT(red(rowPixel(pixels, row)), 100) << "podium row " << row;
    const uint32_t newest = rowPixel(pixels, 5);
    EXPECT_GT(blue(newest), red(newest) + 40) << "the file's first line";
    for (int row : {4, 6, 7}) EXPECT_LT(red(rowPixel(pixels, row)), 60) << "row " << row;
}

}  // namespace
}  // namespace Tolm_render::Test
