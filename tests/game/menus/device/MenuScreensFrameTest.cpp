// The main menu after its intro and the missions list after taking over, drawn from the run
// folder's sample layouts through the frame pipeline and read back: the shared frame's
// canvases stand on the showing screen's HELPER_ rectangles, the list's rows inside the frame,
// the save notice and an achievement's popup off the orange lines, and the pictures are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MenuFrameFixture.h"
#include "draw2d/Image.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/MissionSummary.h"
#include "game/menus/MissionsList.h"
#include "game/profiles/AchievementTable.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/Campaigns.h"
#include "game/shell/Fonts.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/Tweaks.h"
#include "game/state/CommonAssets.h"
#include "game/state/GameState.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

enum class Shown { MainMenu, Summary, MissionsList };

// A screen no wider than 16:9: its pixels for the screen units the layouts' rectangles are
// given in (x from -aspect to aspect, y from -1 to 1), and the 16:9 picture across its whole
// width, with black bands above and below on a taller screen.
struct PictureGrid {
    int width;
    int height;
    float aspect() const { return static_cast<float>(width) / static_cast<float>(height); }
    int column(float x) const { return static_cast<int>((x / aspect() + 1.0f) * 0.5f * static_cast<float>(width)); }
    int row(float y) const { return static_cast<int>((y + 1.0f) * 0.5f * static_cast<float>(height)); }
    int band() const { return (height - width * 9 / 16) / 2; }
    // A row of the picture's layout of 1920 x 1080.
    int layoutRow(int y) const { return band() + y * (height - 2 * band()) / 1080; }
};

// The two window sizes a player meets most, and their part of a picture's name.
const PictureGrid kPlayersWindows[] = {{1280, 720}, {1024, 768}};
std::string sizeName(const PictureGrid& grid) { return std::to_string(grid.width) + "x" + std::to_string(grid.height); }

class MenuScreensFrame : public MenuFrameTest {
protected:
    static constexpr int kScreenWidth = 640;
    static constexpr int kScreenHeight = 360;

    void SetUp() override {
        MenuFrameTest::SetUp();
        if (HasFatalFailure()) return;
        Tolm::loadFonts(Tolm::kUiScale);
        registerStandardRecognizers();
        Tolm::localisation.load("en");
        Tolm::fillCampaignOrders();
        GameState& game = *GameState::instance();
        game.players[0].active = 1;
        game.players[0].profile.name = u"Zo\u00eb \u00c5str\u00f6m";  // ten letters, the longest a name may be
        game.players[0].profile.missions.assign(24, MissionRecord{});
        for (int id : {22, 0, 1}) game.players[0].profile.missions[static_cast<size_t>(id)].unlocked = 1;
        game.players[0].profile.missions[22].completed = 1;
        PlayerControls::instance()->poll();
        game.setMainPlayer(0);
        saved_ = menuScreens();
        MenuScreens& table = menuScreens();
        table.mainMenu = [this](bool) -> Modul* { return mainMenu_.get(); };
        table.missionsList = [this](bool) -> Modul* { return missions_.get(); };
        table.frameLayout = [this] { return &mainMenu_->layout; };
        savedPanels_ = menuPanels();
        MenuPanels& panels = menuPanels();
        panels.mainMenuVisibility = [this] { return &mainMenu_->panelVisibility; };
        panels.mainMenuStatistics = [this] { return &mainMenu_->statsPanelValue; };
        panels.drawLogoPanel = [this] { mainMenu_->drawLogoPanel(); };
        panels.drawBlackStripe = [this](float alpha) { mainMenu_->drawBlackStripe(alpha); };
        panels.drawProfileShortStats = [this](float alpha) { mainMenu_->drawProfileShortStats(alpha); };
        panels.missionsListVisibility = [this] { return missions_ ? &missions_->panelVisibility : nullptr; };
        panels.missionsListStatistics = [this] { return missions_ ? &missions_->statsPanelValue : nullptr; };
        panels.drawMissionTable = [this] { missions_->drawMissionTable(); };

        screenSize(kScreenWidth, kScreenHeight);
    }
    void screenSize(int width, int height) {
        width_ = width;
        height_ = height;
        useScreen(width, height);
    }
    // Runs check(grid, size) on a screen of each of the players' window sizes, size naming it
    // for the pictures and the trace; a fatal failure ends the run.
    template <typename Check>
    void atPlayersWindows(Check check) {
        for (const PictureGrid& grid : kPlayersWindows) {
            const std::string size = sizeName(grid);
            SCOPED_TRACE(size);
            screenSize(grid.width, grid.height);
            check(grid, size);
            if (HasFatalFailure()) return;
        }
    }
    void TearDown() override {
        summary_.reset();
        missions_.reset();
        mainMenu_.reset();
        menuManagerModul::instance(true);
        menuScreens() = saved_;
        menuPanels() = savedPanels_;
        GameState::instance(true);
        CommonAssets::instance(true);
        clearAchievementDefinitions();
        resetProfileList();
        PlayerControls::instance(true);
        images_.clear();
        clearRecognizersForTests();
        Tolm::releaseFonts();
        MenuFrameTest::TearDown();
    }

    Tolm::Image* image(const std::string& path) {
        std::unique_ptr<Tolm::Image>& kept = images_[path];
        if (kept == nullptr) {
            kept = std::make_unique<Tolm::Image>();
            EXPECT_TRUE(kept->load(path.c_str(), 8)) << path;
        }
        return kept.get();
    }
    // The pictures of the layout's elements, loaded here on the drawing thread; every button of
    // the sample layouts shows button.png, button_over.png and its CLICK picture.
    void attachImages(LayoutGUI& layout, const std::string& folder, const std::string& clickPicture) {
        for (const auto& [elementName, element] : layout.elements()) {
            if (auto* canvas = dynamic_cast<guiCanvas*>(element)) canvas->setImage(image(canvas->imagePath()));
            if (auto* button = dynamic_cast<guiButton*>(element)) {
                const std::string pictures[guiButton::kStates] = {"button.png", "button_over.png", clickPicture};
                for (int s = 0; s < guiButton::kStates; ++s)
                    button->setStateImage(s, {image(folder + pictures[s]), button->originalStateImage(s).rect});
            }
        }
    }
    std::vector<uint32_t> drawScreen(Modul& screen, const std::string& name) {
        queue_->reset();
        queue_->setClearColor(0, 0, 0, 1);
        Tolm::beginSceneFrame(nullptr, queue_);
        screen.render();
        Tolm::endSceneFrame();
        std::vector<uint32_t> pixels = drawFrame(width_, height_);
        picture_ = savePicture(name, pixels, width_, height_);
        return pixels;
    }
    // The screen drawn as it is, then again once hide has taken away what is under test: the
    // pictures name + size and name + "Under" + size; picture names the first.
    struct WithAndWithout {
        std::vector<uint32_t> with, without;
        std::string picture;
    };
    WithAndWithout drawWithAndWithout(Modul& screen, const std::string& name, const std::string& size,
                                      const std::function<void()>& hide) {
        WithAndWithout drawn;
        drawn.with = drawScreen(screen, name + size);
        drawn.picture = picture_;
        hide();
        drawn.without = drawScreen(screen, name + "Under" + size);
        return drawn;
    }
    // Each of the ten frame canvases at the layout's HELPER_ rectangle of the same name.
    void expectFrameOn(LayoutGUI& helpers) {
        for (int i = 0; i < menuManagerModul::kFrameTargets; ++i) {
            const Tolm::WString canvasName = menuManagerModul::kFrameCanvasNames[i];
            const auto* canvas = dynamic_cast<guiCanvas*>(mainMenu_->layout.element(canvasName));
            ASSERT_NE(canvas, nullptr);
            const Tolm::Rect want = helpers.helperRect(u"HELPER_" + canvasName.substr(7));
            EXPECT_NEAR(canvas->rect().x, want.x, 1e-4f) << i << " " << picture_;
            EXPECT_NEAR(canvas->rect().y, want.y, 1e-4f) << i << " " << picture_;
        }
    }
    // Ticks, each followed by a frame that is filled but not drawn: the shared frame takes its
    // drawn place from the last frame.
    void ticks(Modul& screen, int count) {
        for (int i = 0; i < count; ++i) {
            screen.frameUpdate();
            screen.update();
            queue_->reset();
            Tolm::beginSceneFrame(nullptr, queue_);
            screen.render();
            Tolm::endSceneFrame();
        }
    }

    // The main menu from the sample layout, entered and through its intro.
    void mainMenuAfterItsIntro() {
        mainMenu_ = std::make_unique<newMainMenuModul>();
        mainMenu_->layout.load("data/menu/new/mainMenu/");
        mainMenu_->ranks = readRankEntries();
        attachImages(mainMenu_->layout, "data/menu/new/mainMenu/", "button_over.png");
        mainMenu_->enter();
        ticks(*mainMenu_, 300);
    }
    // The main menu's buttons and background going out, as its answer makes them.
    void mainMenuGoesOut() {
        menuManagerModul& menus = *menuManagerModul::instance();
        menus.setStaggerDirection(mainMenu_.get(), -1);
        menus.setSlideDirection(mainMenu_.get(), -1);
        menus.setFadeDirection(mainMenu_.get(), -1, -1);
        mainMenu_->introFlag = 0;
    }
    // The missions list from the sample layout, entered and given the time to come in.
    void missionsListComesIn() {
        missions_ = std::make_unique<newMissionsList>();
        attachImages(missions_->layout, "data/menu/new/missionsList/", "button_click.png");
        missions_->enter();
        ticks(*missions_, 200);
    }

    // The main menu after its intro, going out as its answer makes it, and the summary of
    // mission 22 once it is in; null when it did not come in.
    std::unique_ptr<newMissionSummary> summaryAfterTheMainMenu() {
        mainMenuAfterItsIntro();
        menuManagerModul::instance()->blackImage = image("data/black.png");
        mainMenuGoesOut();
        menuScreens().currentMissionId = [] { return 22; };
        auto summary = std::make_unique<newMissionSummary>();
        summary->missionId = 22;
        summary->loadResources();
        summary->fadeIn = false;
        summary->enter();
        attachImages(summary->layout, "data/menu/new/MissionSummary/", "button_over.png");
        ticks(*summary, 200);
        EXPECT_EQ(summary->panelVisibility, 1.0f);
        return summary->panelVisibility == 1.0f ? std::move(summary) : nullptr;
    }

    // The main menu after its intro, or the summary of mission 22 or the missions list once it
    // has taken over from the main menu; null when the screen did not come in.
    Modul* show(Shown which) {
        if (which == Shown::Summary) {
            summary_ = summaryAfterTheMainMenu();
            return summary_.get();
        }
        menuManagerModul::instance()->blackImage = image("data/black.png");
        mainMenuAfterItsIntro();
        if (which == Shown::MainMenu) return mainMenu_.get();
        mainMenuGoesOut();
        missionsListComesIn();
        EXPECT_EQ(missions_->panelVisibility, 1.0f);
        return missions_->panelVisibility == 1.0f ? missions_.get() : nullptr;
    }
    void closeScreens() {
        summary_.reset();
        missions_.reset();
        mainMenu_.reset();
        menuManagerModul::instance(true);
    }
    // The common layout read for the screen's shape, with the pictures of its notices.
    CommonAssets& freshCommonAssets() {
        CommonAssets::instance(true);
        CommonAssets& common = *CommonAssets::instance();
        common.layout.load(CommonAssets::kFolder);
        attachImages(common.layout, CommonAssets::kFolder, "button_over.png");
        common.saveIcon = image(common.layout.layerImagePath(u"HELPER_SaveIcon"));
        common.newRankImage = image(common.layout.layerImagePath(u"HELPER_NewRank"));
        common.infoBackground = image(common.layout.layerImagePath(u"HELPER_GameAditionalInfo"));
        return common;
    }

    std::unique_ptr<newMainMenuModul> mainMenu_;
    std::unique_ptr<newMissionsList> missions_;
    std::unique_ptr<newMissionSummary> summary_;
    std::string picture_;
    int width_ = kScreenWidth;
    int height_ = kScreenHeight;

private:
    MenuScreens saved_;
    MenuPanels savedPanels_;
    std::map<std::string, std::unique_ptr<Tolm::Image>> images_;
};

int lit(const std::vector<uint32_t>& pixels) {
    int count = 0;
    for (uint32_t p : pixels) count += (p & 0xFFFFFF) != 0 ? 1 : 0;
    return count;
}

TEST_F(MenuScreensFrame, TheMainMenuAfterItsIntroAndTheMissionsListStandOnTheirFrames) {
    mainMenuAfterItsIntro();
    ASSERT_EQ(mainMenu_->linesValue, 1.0f) << "the intro is over";
    const std::vector<uint32_t> menuPixels = drawScreen(*mainMenu_, "MainMenu");
    expectFrameOn(mainMenu_->layout);
    EXPECT_GT(lit(menuPixels), kScreenWidth * kScreenHeight / 2) << picture_;
    // The profile box names the rank and a name of the longest kind on one line: the rows with
    // white text in the box's left part (the score stands at its right) span less than two lines.
    const auto* box = dynamic_cast<const guiCanvas*>(mainMenu_->layout.element(u"CANVAS_ProfileShortStatsBG"));
    ASSERT_NE(box, nullptr);
    const auto column = [](float x) { return static_cast<int>((x + 16.0f / 9.0f) * 9.0f / 32.0f * kScreenWidth); };
    const auto row = [](float y) { return static_cast<int>((y + 1.0f) * 0.5f * kScreenHeight); };
    const Tolm::Rect b = box->rect();
    int firstRow = -1, lastRow = -1;
    for (int y = row(b.y); y < row(b.y + b.height); ++y) {
        for (int x = column(b.x); x < column(b.x + b.width * 0.6f); ++x) {
            const uint32_t p = menuPixels[static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)];
            if ((p >> 16 & 0xFF) > 0xA0 && (p >> 8 & 0xFF) > 0xA0 && (p & 0xFF) > 0xA0) {
                if (firstRow < 0) firstRow = y;
                lastRow = y;
            }
        }
    }
    ASSERT_GE(firstRow, 0) << "no rank and name in " << picture_;
    EXPECT_LT(lastRow - firstRow, (row(b.y + b.height) - row(b.y)) * 6 / 10)
        << "the rank and name take more than a line in " << picture_;

    // Leaving, as the menu's answer does: its buttons and background go out.
    mainMenuGoesOut();
    missionsListComesIn();
    ASSERT_EQ(missions_->panelVisibility, 1.0f);
    ASSERT_EQ(mainMenu_->panelVisibility, 0.0f);
    const std::vector<uint32_t> listPixels = drawScreen(*missions_, "MissionsList");
    expectFrameOn(missions_->layout);
    EXPECT_GT(lit(listPixels), kScreenWidth * kScreenHeight / 2) << picture_;
}


// The lines' orange as drawn, about (134, 90, 13), and the letters' white, anti-aliased.
bool orange(uint32_t p) {
    const int r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
    return r >= 0x60 && g * 10 >= r * 5 && g * 10 <= r * 8 && b * 10 <= r * 3;
}
bool white(uint32_t p) { return channel(p, 16) >= 0xA0 && channel(p, 8) >= 0xA0 && channel(p, 0) >= 0xA0; }

uint32_t pixelAt(const std::vector<uint32_t>& pixels, const PictureGrid& grid, int x, int y) {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(grid.width) + static_cast<size_t>(x)];
}

// A block of pixels; its right column and bottom row are outside it.
struct PixelArea {
    int left, top, right, bottom;
};

// The rows of the orange lines: those in which orange fills at least numerator / denominator
// of the area's columns.
std::vector<int> orangeLineRows(const std::vector<uint32_t>& pixels, const PictureGrid& grid, const PixelArea& area,
                                int numerator, int denominator) {
    std::vector<int> rows;
    for (int y = area.top; y < area.bottom; ++y) {
        int orangeCount = 0;
        for (int x = area.left; x < area.right; ++x) orangeCount += orange(pixelAt(pixels, grid, x, y)) ? 1 : 0;
        if (orangeCount * denominator >= (area.right - area.left) * numerator) rows.push_back(y);
    }
    return rows;
}

// Calls visit(x, y) for each pixel of the area that differs between the two pictures.
template <typename Visit>
void forEachChangedPixel(const std::vector<uint32_t>& with, const std::vector<uint32_t>& without,
                         const PictureGrid& grid, const PixelArea& area, Visit visit) {
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (pixelAt(with, grid, x, y) != pixelAt(without, grid, x, y)) visit(x, y);
}

// The save notice keeps off the orange lines at the top of the picture (the top panel's edge,
// the frame's guide line): in the columns from its text's left to its icon's right, down to the
// frame's guide line and a little below, no row that holds a letter or the icon's light face is
// one of those lines. Letters and the icon are the pixels the notice turns white: the screen's
// own white (the missions list's heading stands in those columns) is no notice.
void expectNoticeOffTheOrangeLines(const std::vector<uint32_t>& without, const std::vector<uint32_t>& with,
                                   const PictureGrid& grid, const Tolm::Rect& textRect, const Tolm::Rect& iconRect,
                                   const std::string& picture) {
    const int left = std::max(grid.column(textRect.x), 0);
    const int right = std::min(grid.column(iconRect.x + iconRect.width), grid.width);
    ASSERT_LT(left, right) << picture;
    const PixelArea area{left, grid.band(), right, grid.layoutRow(200)};
    const std::vector<int> lines = orangeLineRows(without, grid, area, 2, 5);
    std::vector<int> letters;
    forEachChangedPixel(with, without, grid, area, [&](int x, int y) {
        if (!white(pixelAt(with, grid, x, y)) || white(pixelAt(without, grid, x, y))) return;
        if (letters.empty() || letters.back() != y) letters.push_back(y);
    });
    ASSERT_GE(lines.size(), 2u) << "the panel's edge and the guide line in " << picture;
    EXPECT_FALSE(letters.empty()) << "no notice in " << picture;
    std::vector<int> crossed;
    std::set_intersection(letters.begin(), letters.end(), lines.begin(), lines.end(), std::back_inserter(crossed));
    EXPECT_TRUE(crossed.empty()) << "letters from row " << letters.front() << " to " << letters.back() << " cross "
                                 << crossed.size() << " rows of orange line from row "
                                 << (crossed.empty() ? 0 : crossed.front()) << " in " << picture;
}

// The screens a notice or a popup may stand over, each with its pictures' name.
struct ScreenCase {
    const char* name;
    Shown shown;
};
const ScreenCase kNoticeScreens[] = {
    {"MainMenu", Shown::MainMenu}, {"Summary", Shown::Summary}, {"MissionsList", Shown::MissionsList}};

// The notice that follows a saved profile, over the main menu, the mission summary and the
// missions list, at the two window sizes a player meets most, each drawn with the notice and
// again without it.
TEST_F(MenuScreensFrame, TheSaveNoticeKeepsOffTheOrangeLines) {
    GameState& game = *GameState::instance();
    game.players[0].profile.slot = 0;
    // Once an earlier notice has gone, a profile written, then the notice's fade-in of a
    // hundred ticks.
    const auto showNotice = [&](Modul& screen) {
        for (int i = 0; i < 1000 && (game.saveBubble.active != 0 || game.saveBubble.visibility > 0.0f); ++i)
            ticks(screen, 1);
        ASSERT_TRUE(saveProfile(0, {}));
        ticks(screen, 120);
        ASSERT_GE(game.saveBubble.visibility, 1.0f);
    };
    atPlayersWindows([&](const PictureGrid& grid, const std::string& size) {
        for (const ScreenCase& screenCase : kNoticeScreens) {
            const std::string name = std::string("SaveNotice") + screenCase.name;
            SCOPED_TRACE(name);
            // Layouts take their screen rectangles from the screen's shape when they are read.
            CommonAssets& common = freshCommonAssets();
            const Tolm::Rect textRect = common.layout.helperRect(u"HELPER_SaveText");
            const Tolm::Rect iconRect = common.layout.helperRect(u"HELPER_SaveIcon");
            Modul* screen = show(screenCase.shown);
            ASSERT_NE(screen, nullptr);
            showNotice(*screen);
            const WithAndWithout drawn =
                drawWithAndWithout(*screen, name, size, [&] { game.saveBubble.visibility = 0.0f; });
            expectNoticeOffTheOrangeLines(drawn.without, drawn.with, grid, textRect, iconRect, drawn.picture);
            closeScreens();
        }
    });
}

// The card of an achievement's popup stands clear of the orange lines at the top of the picture
// (the top panel's edge, the frame's guide line): none of them runs through its rows or
// touches its edges, and its text, the longest name with the longest English title, stays
// inside it.
void expectPopupOffTheOrangeLines(const std::vector<uint32_t>& without, const std::vector<uint32_t>& with,
                                  const PictureGrid& grid, const Tolm::Rect& card, const std::string& picture) {
    const int left = std::max(grid.column(card.x), 0), right = std::min(grid.column(card.x + card.width), grid.width);
    const int top = grid.row(card.y), bottom = grid.row(card.y + card.height);
    ASSERT_LT(left, right) << picture;
    const std::vector<int> lines = orangeLineRows(without, grid, {left, grid.band(), right, grid.layoutRow(240)}, 2, 5);
    ASSERT_GE(lines.size(), 2u) << "the panel's edge and the guide line in " << picture;
    std::vector<int> met;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(met), [&](int y) { return y >= top - 1 && y <= bottom; });
    EXPECT_TRUE(met.empty()) << met.size() << " rows of orange line from row " << (met.empty() ? 0 : met.front())
                             << " meet the card's rows " << top << " to " << bottom << " in " << picture;
    // The card is drawn where its rectangle is: its middle row is lit from edge to edge.
    const int middle = (top + bottom) / 2;
    for (int x : {left + 2, (left + right) / 2, right - 3})
        EXPECT_NE(pixelAt(with, grid, x, middle) & 0xFFFFFF, 0u)
            << "the card at x " << x << " row " << middle << " in " << picture;
    // Letters of the popup, white where the picture without it is not, lie inside the card.
    int inside = 0, outside = 0;
    const PixelArea around{std::max(left - 60, 0), std::max(top - 8, grid.band()), std::min(right + 60, grid.width),
                           bottom + 8};
    forEachChangedPixel(with, without, grid, around, [&](int x, int y) {
        if (!white(pixelAt(with, grid, x, y)) || white(pixelAt(without, grid, x, y))) return;
        if (x >= left && x < right && y >= top && y < bottom)
            ++inside;
        else
            ++outside;
    });
    EXPECT_GT(inside, 0) << "no text on the card in " << picture;
    EXPECT_EQ(outside, 0) << "letters outside the card in " << picture;
}

// The popup of an award, over the main menu after its intro, the mission summary and the
// missions list (a popup of the summary may still show when the player is back there), at the
// two window sizes a player meets most.
TEST_F(MenuScreensFrame, TheAchievementPopupKeepsOffTheOrangeLines) {
    loadAchievementDefinitions();
    ASSERT_GT(achievementCount(), 0) << "the run folder's achievement definitions";
    GameState& game = *GameState::instance();
    PlayerProfile& profile = game.players[0].profile;
    profile.earnsAchievements = 1;
    // The longest English title.
    const Tolm::WString award = u"Achievement no checkpoint on last mission";
    // A popup's full face: once the last one has gone, the award, then half a second to come in
    // and as long again.
    const auto showPopup = [&](Modul& screen) {
        for (int i = 0; i < 1000 && !game.infoPopups.empty(); ++i) ticks(screen, 1);
        ASSERT_TRUE(game.infoPopups.empty());
        profile.achievements.assign(static_cast<size_t>(achievementCount()), false);
        game.awardAchievement(award, 0);
        ASSERT_EQ(game.infoPopups.size(), 1u);
        ticks(screen, 100);
    };
    atPlayersWindows([&](const PictureGrid& grid, const std::string& size) {
        for (const ScreenCase& screenCase : kNoticeScreens) {
            const std::string name = std::string("AchievementPopup") + screenCase.name;
            SCOPED_TRACE(name);
            CommonAssets& common = freshCommonAssets();
            const Tolm::Rect card = common.layout.helperRect(u"HELPER_GameAditionalInfo");
            Modul* screen = show(screenCase.shown);
            ASSERT_NE(screen, nullptr);
            showPopup(*screen);
            const WithAndWithout drawn = drawWithAndWithout(*screen, name, size, [&] { game.infoPopups.clear(); });
            expectPopupOffTheOrangeLines(drawn.without, drawn.with, grid, card, drawn.picture);
            closeScreens();
        }
    });
}

// The rank-up notice over the summary, the longest name with the longest English rank: drawn
// with the notice and again without it, the pixels it changes lie off the orange lines and off
// what the summary shows (the players' table, where the third and fourth players' columns
// stand, the profile box and the Continue button), and its letters are among them.
TEST_F(MenuScreensFrame, TheRankUpNoticeKeepsOffTheLinesAndTheTable) {
    atPlayersWindows([&](const PictureGrid& grid, const std::string& size) {
        freshCommonAssets();
        Modul* shown = show(Shown::Summary);
        ASSERT_NE(shown, nullptr);
        newMissionSummary& summary = *summary_;
        summary.setRankUpNotices({u"Zo\u00eb \u00c5str\u00f6m is now Insignia 3 Private First Class"});
        ticks(summary, 120);
        ASSERT_GE(summary.noticeBubble.visibility, 1.0f);
        const WithAndWithout drawn =
            drawWithAndWithout(summary, "RankUpNotice", size, [&] { summary.noticeBubble.visibility = 0.0f; });
        const std::string& picture = drawn.picture;

        const PixelArea whole{0, 0, grid.width, grid.height};
        const std::vector<int> lines = orangeLineRows(drawn.without, grid, whole, 1, 2);
        ASSERT_GE(lines.size(), 3u) << "the orange lines in " << picture;
        struct Covered {
            const char* name;
            Tolm::Rect rect;
        };
        std::vector<Covered> covered;
        for (const auto& [layout, element] : {std::pair{&summary.layout, u"CANVAS_TableBG"},
                                              std::pair{&mainMenu_->layout, u"CANVAS_ProfileShortStatsBG"}}) {
            const auto* canvas = dynamic_cast<const guiCanvas*>(layout->element(element));
            ASSERT_NE(canvas, nullptr);
            covered.push_back({element == std::u16string_view(u"CANVAS_TableBG") ? "the table" : "the profile box",
                               canvas->rect()});
        }
        const auto* button = dynamic_cast<const guiButton*>(summary.layout.element(u"BTN_Continue"));
        ASSERT_NE(button, nullptr);
        covered.push_back({"the Continue button", button->originalStateImage(guiButton::kNormal).rect});

        int changed = 0, letters = 0, onLines = 0;
        std::map<std::string, int> onElements;
        forEachChangedPixel(drawn.with, drawn.without, grid, whole, [&](int x, int y) {
            ++changed;
            letters += white(pixelAt(drawn.with, grid, x, y)) ? 1 : 0;
            onLines += std::binary_search(lines.begin(), lines.end(), y) ? 1 : 0;
            for (const Covered& c : covered)
                if (x >= grid.column(c.rect.x) && x < grid.column(c.rect.x + c.rect.width) &&
                    y >= grid.row(c.rect.y) && y < grid.row(c.rect.y + c.rect.height))
                    ++onElements[c.name];
        });
        EXPECT_GT(letters, 0) << "no notice text in " << picture;
        EXPECT_GT(changed, grid.width * grid.height / 200) << "no notice in " << picture;
        EXPECT_EQ(onLines, 0) << "notice pixels on the orange lines in " << picture;
        for (const auto& [name, count] : onElements)
            EXPECT_EQ(count, 0) << count << " notice pixels on " << name << " in " << picture;
        closeScreens();
    });
}

// The rows of the missions list, with their badges, stand inside the shared frame that the
// list takes over: drawn with the rows and again without them, every pixel that differs lies
// inside the frame's drawn rectangle.
TEST_F(MenuScreensFrame, TheMissionRowsStayInsideTheirFrame) {
    atPlayersWindows([&](const PictureGrid& grid, const std::string& size) {
        mainMenuAfterItsIntro();
        mainMenuGoesOut();
        missionsListComesIn();
        ASSERT_EQ(missions_->panelVisibility, 1.0f);
        const std::vector<uint32_t> withRows = drawScreen(*missions_, "MissionRows" + size);
        const std::string picture = picture_;
        for (int row = 1; row <= 16; ++row) {
            const std::string number = std::to_string(row);
            for (const std::string& name : {"BTN_Mission" + number, "CANVAS_Mission" + number + "Complete"}) {
                ElementGUI* element = missions_->layout.element(Tolm::widen(name));
                ASSERT_NE(element, nullptr) << name;
                element->hide(0);
            }
        }
        const std::vector<uint32_t> withoutRows = drawScreen(*missions_, "MissionRowsHidden" + size);

        const auto* frame = dynamic_cast<const guiCanvas*>(mainMenu_->layout.element(u"CANVAS_FrameTable"));
        ASSERT_NE(frame, nullptr);
        const Tolm::Rect f = frame->rect();
        const int left = grid.column(f.x), right = grid.column(f.x + f.width);
        const int top = grid.row(f.y), bottom = grid.row(f.y + f.height);
        int rowPixels = 0, outside = 0, farthestRight = 0;
        forEachChangedPixel(withRows, withoutRows, grid, {0, 0, grid.width, grid.height}, [&](int x, int y) {
            ++rowPixels;
            if (x >= left - 1 && x <= right && y >= top - 1 && y <= bottom) return;
            ++outside;
            farthestRight = std::max(farthestRight, x);
        });
        EXPECT_GT(rowPixels, grid.width * grid.height / 20) << "the rows are drawn in " << picture;
        EXPECT_EQ(outside, 0) << "row pixels outside the frame (" << left << ", " << top << ") to (" << right << ", "
                              << bottom << "), as far right as x " << farthestRight << ", in " << picture;
        missions_.reset();
        mainMenu_.reset();
        menuManagerModul::instance(true);
    });
}

// On a 4:3 screen the 16:9 picture is letterboxed: the summary's table and its Continue button,
// once in, stand whole inside it, as on every other screen.
TEST_F(MenuScreensFrame, TheMissionSummaryStaysInsideTheLetterboxedPicture) {
    constexpr int kWidth = 1024, kHeight = 768;
    screenSize(kWidth, kHeight);
    std::unique_ptr<newMissionSummary> shown = summaryAfterTheMainMenu();
    ASSERT_NE(shown, nullptr);
    newMissionSummary& summary = *shown;
    const std::vector<uint32_t> pixels = drawScreen(summary, "MissionSummaryFourThree");

    // Layout units: x in [-16/9, 16/9] across the picture, which fills the screen's width.
    const auto* button = dynamic_cast<const guiButton*>(summary.layout.element(u"BTN_Continue"));
    ASSERT_NE(button, nullptr);
    const Tolm::Rect normal = button->originalStateImage(guiButton::kNormal).rect;
    const float left = normal.x + button->offsetX();
    EXPECT_GE(left, -16.0f / 9.0f) << picture_;
    EXPECT_LE(left + normal.width, 16.0f / 9.0f) << picture_;

    const int band = (kHeight - kWidth * 9 / 16) / 2;
    const auto row = [&](float y) { return band + static_cast<int>((y + 1.0f) * 0.5f * (kHeight - 2 * band)); };
    const auto column = [&](float x) { return static_cast<int>((x + 16.0f / 9.0f) * 9.0f / 32.0f * kWidth); };
    // The button's dark picture stands in its rectangle: its middle row is lit at both ends.
    const int middle = (row(normal.y) + row(normal.y + normal.height)) / 2;
    for (int x : {column(left) + 2, column(left + normal.width) - 3})
        EXPECT_NE(pixels[static_cast<size_t>(middle) * kWidth + static_cast<size_t>(x)] & 0xFFFFFF, 0u)
            << "x " << x << " in " << picture_;
    // Nothing shows in the black bands above and below the picture.
    for (int y : {0, band - 1, kHeight - band, kHeight - 1})
        for (int x = 0; x < kWidth; x += 4)
            ASSERT_EQ(pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] & 0xFFFFFF, 0u)
                << "row " << y << " x " << x << " in " << picture_;
}

// On a screen narrower than 10:9 the bands above and below the picture are taller than 0.3 of
// it: they still reach the screen's edges, so the ends of the frame's moving bars, which lie
// below the picture, show nowhere in them (at 800 x 800 they showed in the bottom 40 rows).
TEST_F(MenuScreensFrame, TheBandsOfANarrowScreenHideTheFrameToTheScreensEdges) {
    const struct {
        int width, height;
    } sizes[] = {{1280, 720}, {1024, 768}, {800, 800}, {360, 640}};
    for (const auto& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        screenSize(size.width, size.height);
        std::unique_ptr<newMissionSummary> summary = summaryAfterTheMainMenu();
        ASSERT_NE(summary, nullptr);
        const std::vector<uint32_t> pixels = drawScreen(*summary, "MissionSummary" + name);
        const int band = (size.height - size.width * 9 / 16) / 2;
        EXPECT_GT(lit(pixels), size.width * (size.height - 2 * band) / 4) << "the picture is drawn: " << picture_;
        int litInBands = 0;
        for (int y = 0; y < size.height; ++y) {
            if (y >= band && y < size.height - band) continue;
            for (int x = 0; x < size.width; ++x)
                litInBands += (pixels[static_cast<size_t>(y) * size.width + static_cast<size_t>(x)] & 0xFFFFFF) != 0;
        }
        EXPECT_EQ(litInBands, 0) << picture_;
        summary.reset();
        mainMenu_.reset();
        menuManagerModul::instance(true);
    }
}

// On a screen wider than 16:9 the picture keeps the screen's height and the sides are bands:
// the panels that wait beside the picture to slide in (the statistics, the neighbour screens')
// stay hidden there, as above and below the picture on a 4:3 screen.
TEST_F(MenuScreensFrame, TheMainMenuShowsNothingBesideItsPictureOnAWideScreen) {
    for (const int width : {840, 1280}) {
        SCOPED_TRACE(width);
        constexpr int kHeight = 360;
        screenSize(width, kHeight);
        menuManagerModul::instance()->blackImage = image("data/black.png");
        mainMenuAfterItsIntro();
        ASSERT_EQ(mainMenu_->linesValue, 1.0f) << "the intro is over";
        const std::vector<uint32_t> pixels = drawScreen(*mainMenu_, "MainMenuWide" + std::to_string(width));
        const int band = (width - kHeight * 16 / 9) / 2;
        ASSERT_GT(band, 0);
        EXPECT_GT(lit(pixels), kHeight * kHeight) << "the picture is drawn: " << picture_;
        for (int y = 0; y < kHeight; ++y)
            for (int x : {0, band / 2, band - 2, width - band + 1, width - band / 2, width - 1})
                ASSERT_EQ(pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)] & 0xFFFFFF, 0u)
                    << "row " << y << " x " << x << " in " << picture_;
        mainMenu_.reset();
        menuManagerModul::instance(true);
    }
}

// The menus' pointer pushed into each corner of the picture, over the main menu and the missions
// list, on screens of 16:9, 4:3 and 1:1, on one wider than 16:9 whose picture's sides fall
// inside pixels and on one narrower whose top and bottom do. The arrow's tip (the middle of its
// picture; the arrow reaches down and right from it, its dark rim a texel around it) shows in the
// picture's corner pixel, alike in every corner, and nothing of the arrow or its rim in the
// bands, which stay as black as without the pointer.
TEST_F(MenuScreensFrame, ThePointersTipReachesThePicturesCornersAndNothingOfItShowsInTheBands) {
    Tolm::loadTweaks();  // the first player's colour: red
    guiFocusMode(kGuiPointerMode);
    const struct {
        int width, height;
    } sizes[] = {{1280, 720}, {1024, 768}, {800, 800}, {1800, 600}, {1000, 700}};
    const struct {
        const char* name;
        int x, y;  // -1 towards the left or the top, 1 towards the right or the bottom
    } corners[] = {{"TopLeft", -1, -1}, {"TopRight", 1, -1}, {"BottomLeft", -1, 1}, {"BottomRight", 1, 1}};
    const ScreenCase screens[] = {{"MainMenu", Shown::MainMenu}, {"MissionsList", Shown::MissionsList}};
    // The arrow's point in the tip's pixel, in red. Drawn from the pixel's corner it lights the
    // pixel with 0x30 of red at 600 rows and more on taller screens (where it covers more of the
    // pixel); cut with the part of a pixel the picture leaves out it gave 0x17 to 0x1d, and the
    // rim alone (0x101010 in red) gives 0x10 at the most.
    const auto tipShows = [](uint32_t p) { return channel(p, 16) >= 0x28 && channel(p, 16) >= 3 * channel(p, 8); };
    PlayerControls& controls = *PlayerControls::instance();
    for (const auto& size : sizes) {
        const std::string sizeText = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(sizeText);
        screenSize(size.width, size.height);
        // The columns and rows whose middles lie on the 16:9 picture; the others are the bands.
        const Tolm::Rect picture = Tolm::canvasToScreen({0.0f, 0.0f, 1.0f, 1.0f}, Tolm::kUiScale);
        const auto firstInside = [](float edgeInPixels) { return static_cast<int>(std::ceil(edgeInPixels - 0.5f)); };
        const float pixelsPerUnit = 0.5f * static_cast<float>(size.height);
        const int firstColumn = firstInside((picture.x + Tolm::screenAspect) * pixelsPerUnit);
        const int lastColumn = firstInside((picture.x + picture.width + Tolm::screenAspect) * pixelsPerUnit) - 1;
        const int firstRow = firstInside((picture.y + 1.0f) * pixelsPerUnit);
        const int lastRow = firstInside((picture.y + picture.height + 1.0f) * pixelsPerUnit) - 1;
        const auto at = [&](const std::vector<uint32_t>& pixels, int x, int y) {
            return pixels[static_cast<size_t>(y) * static_cast<size_t>(size.width) + static_cast<size_t>(x)];
        };
        for (const ScreenCase& screenCase : screens) {
            SCOPED_TRACE(screenCase.name);
            Modul* screen = show(screenCase.shown);
            ASSERT_NE(screen, nullptr);
            const std::string name = std::string("MenuPointer") + screenCase.name + sizeText;
            Tolm::Image*& cursor =
                screenCase.shown == Shown::MainMenu ? mainMenu_->cursorImage : missions_->cursorImage;
            cursor = nullptr;
            const std::vector<uint32_t> without = drawScreen(*screen, name + "Without");
            cursor = image("data/menu/cursor.png");
            std::vector<int> tipReds;
            for (const auto& corner : corners) {
                SCOPED_TRACE(corner.name);
                // Pushed far beyond the corner: the update holds the pointer on the picture.
                controls.pointers[0] = {100.0f * static_cast<float>(corner.x), 100.0f * static_cast<float>(corner.y)};
                controls.updatePointers();
                const std::vector<uint32_t> with = drawScreen(*screen, name + corner.name);
                int litInBands = 0, arrow = 0;
                for (int y = 0; y < size.height; ++y)
                    for (int x = 0; x < size.width; ++x) {
                        if (x >= firstColumn && x <= lastColumn && y >= firstRow && y <= lastRow)
                            arrow += at(with, x, y) != at(without, x, y) ? 1 : 0;
                        else
                            litInBands += ((at(with, x, y) | at(without, x, y)) & 0xFFFFFF) != 0 ? 1 : 0;
                    }
                EXPECT_EQ(litInBands, 0) << "pixels lit in the bands of " << picture_;
                EXPECT_GT(arrow, 0) << "the pointer is drawn in " << picture_;
                const int tipX = corner.x < 0 ? firstColumn : lastColumn, tipY = corner.y < 0 ? firstRow : lastRow;
                const uint32_t tip = at(with, tipX, tipY);
                EXPECT_TRUE(tipShows(tip)) << "the arrow's tip at " << tipX << ", " << tipY << " is " << std::hex
                                           << (tip & 0xFFFFFF) << std::dec << " in " << picture_;
                tipReds.push_back(static_cast<int>(channel(tip, 16)));
            }
            // Held on a pixel's corner in each, the tip's pixel takes the same part of the point.
            const auto [least, most] = std::minmax_element(tipReds.begin(), tipReds.end());
            EXPECT_LE(*most - *least, 2) << "the tip's red differs between the corners: " << *least << " to " << *most;
            closeScreens();
        }
    }
}

}  // namespace
}  // namespace Tolm_render::Test
