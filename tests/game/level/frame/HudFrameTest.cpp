// The level's 2D layer drawn through the whole frame: the level's own render and HUD with the
// sample layout, the sample fonts and plain-coloured HUD pictures, in states the test sets (an
// end countdown, the player panel, a bonus pop-up, a half fade). Each frame is kept as a PNG under the build
// tree and compared with its stored picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LevelFakeServices.h"
#include "LevelFrameFixture.h"
#include "draw2d/Image.h"
#include "frame/Engine.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/LayoutGUI.h"
#include "game/level/Level.h"
#include "game/level/ScreenOverlay.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"
#include "render/image/PngFile.h"
#include "scene/SceneArena.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;

// Each channel of a frame may differ this much from its stored picture (filtering and blending
// on another device).
constexpr int kTolerance = 8;

class FrameLevel : public Level::Level {
public:
    void update() override {}
};

class LevelFrames : public LevelFrameTest {
protected:
    void SetUp() override {
        LevelFrameTest::SetUp();
        if (HasFatalFailure()) return;
        // The game's fonts and English texts, read from the run folder as the game reads them.
        previousFolder_ = fs::current_path();
        fs::current_path(runFolderOfBuild());
        Tolm::loadFonts(Tolm::kUiScale);
        Tolm::localisation.load("en");
        Tolm::loadTweaks();  // the player colours
        registerStandardRecognizers();
        for (const char16_t* name : {u"WhiteStd", u"Count_Down_Timer_Font", u"InGameSubtitles"})
            ASSERT_NE(Tolm::fontTable[name].font, nullptr);
        level_ = std::make_unique<FrameLevel>();
        auto combat = std::make_unique<LevelTest::FakeCombat>();
        combat_ = combat.get();
        level_->setCombat(std::move(combat));
        level_->hudLayout.load((runFolderOfBuild() / "data/menu/hud").string() + "/");
        ASSERT_TRUE(level_->hudLayout.hasHelper(u"HELPER_CountDownTimer"));
        // As the level's start leaves it.
        level_->hud->setLabelText(u"LABEL_CheckPoint", u"", 1, 1, true);

        level_->blackImage = picture(0xFF000000u);
        level_->vignette = picture(0x00000000u);
        Level::LevelHudAssets& a = level_->hudAssets;
        // Only pictures placed by the test's own helpers: the frames do not change with the
        // rest of the sample layout.
        a.life.image = picture(0xFFFFFFFFu);
        a.gun[2].image = picture(0xFF80C080u);
        a.lifeGreen[0].image = a.lifeGreen[1].image = a.lifeGreen[2].image = picture(0xFF40E040u);
        a.targeter[0] = {picture(0xFFFFFFFFu), {-0.05f, -0.05f, 0.1f, 0.1f}};
        a.targeterX[0] = {picture(0xFFFF0000u), {-0.07f, -0.07f, 0.14f, 0.14f}};

        GameState& game = *GameState::instance();
        for (PlayerInfo& p : game.players) p.active = 0;
        game.players[0].active = 1;
        game.players[0].damage = 0;
    }
    void TearDown() override {
        level_.reset();
        Tolm::releaseFonts();
        clearRecognizersForTests();
        pictures_.clear();
        if (!previousFolder_.empty()) fs::current_path(previousFolder_);
        GameState::instance(true);
        PlayerControls::instance(true);
        LevelFrameTest::TearDown();
    }

    // A 4 x 4 picture of one ARGB colour, loaded as the game loads its images.
    Tolm::Image* picture(uint32_t argb) { return picture(4, 4, [argb](int, int) { return argb; }); }
    // A picture of the size whose texel (x, y) has the ARGB colour of the function.
    Tolm::Image* picture(int width, int height, const std::function<uint32_t(int, int)>& argbAt) {
        Image png;
        png.format = Format::A8R8G8B8;
        png.width = width;
        png.height = height;
        png.mipLevels = 1;
        if (!layoutImage(png)) return nullptr;
        for (size_t i = 0; i < png.bytes.size(); i += 4) {
            const int texel = static_cast<int>(i / 4);
            const uint32_t argb = argbAt(texel % width, texel / width);
            for (int c = 0; c < 4; ++c) png.bytes[i + static_cast<size_t>(c)] = static_cast<uint8_t>(argb >> (8 * c));
        }
        const std::vector<uint8_t> bytes = writePng(png);
        const fs::path path = fs::temp_directory_path() / ("tolm-hud-frame-" + std::to_string(pictures_.size()) + ".png");
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        Tolm::Image& image = pictures_.emplace_back();
        const bool loaded = image.load(path.string().c_str(), 12) && image.isReady();
        fs::remove(path);
        return loaded ? &image : nullptr;
    }

    // The sample HUD's picture of a helper with its layout rectangle, loaded as the game loads it.
    Level::HudHelper sampleHelper(const Tolm::WString& name) {
        Tolm::Image& image = pictures_.emplace_back();
        const std::string path = level_->hudLayout.layerImagePath(name);
        EXPECT_TRUE(image.load(path.c_str(), 12) && image.isReady()) << path;
        return {&image, level_->hudLayout.helperRect(name)};
    }

    std::vector<uint32_t> frame() { return frame(kWidth, kHeight); }
    std::vector<uint32_t> frame(int32_t width, int32_t height) {
        queue_->reset();
        queue_->setClearColor(0.35f, 0.5f, 0.65f, 1.0f);
        queue_->setCamera(&Tolm::engine.viewMatrix, &Tolm::engine.projection, nullptr);
        Tolm::beginSceneFrame(&arena_, queue_);
        level_->render();
        Tolm::endSceneFrame();
        return drawFrame(width, height);
    }

    // The frame kept as a PNG and compared with its stored picture.
    void expectMatchesPicture(const std::string& name, const std::vector<uint32_t>& pixels) {
        const std::string path = savePicture(name, pixels, kWidth, kHeight);
        const fs::path golden = fs::path(TOLM_HUD_FRAME_DATA) / (name + ".png");
        const int worst = worstChannelDifference(golden.string(), pixels, kWidth, kHeight);
        ASSERT_GE(worst, 0) << "cannot compare with " << golden << "; the frame is at " << path;
        EXPECT_LE(worst, kTolerance) << "against " << golden << "; the frame is at " << path;
    }
    // Player 1 with a score, a clip and reserve, three grenades, a weapon icon and a hit just
    // confirmed, two thirds of the life left.
    void setUpPanel() {
        LevelTest::FakeCombat::Weapon& w = combat_->weapons[0];
        w.status.clip = 27;
        combat_->clip = 27;
        w.status.reserve = 120;
        w.status.iconId = 2;
        w.look.exists = true;
        w.look.projectileName = "grenade";
        w.left = 3;
        w.projectileIcon = 0;
        w.hitConfirmMs = 50;
        PlayerInfo& player = GameState::instance()->players[0];
        player.mission.score = 4250;
        player.damage = player.profile.maxHealth() / 3;
    }
    static int brightness(uint32_t argb) { return (argb >> 16 & 0xFF) + (argb >> 8 & 0xFF) + (argb & 0xFF); }
    uint32_t at(const std::vector<uint32_t>& f, int x, int y) const { return f[static_cast<size_t>(y * kWidth + x)]; }

    fs::path previousFolder_;
    std::deque<Tolm::Image> pictures_;
    std::unique_ptr<FrameLevel> level_;
    LevelTest::FakeCombat* combat_ = nullptr;
    Tolm::SceneArena arena_;
};

TEST_F(LevelFrames, EndCountdownShowsItsTimerOverTheLetterbox) {
    level_->hudShown = false;
    level_->endCountdown = 75.456f;
    const std::vector<uint32_t> pixels = frame();
    // A 16:9 frame has no room for the letterbox: the corners keep the clear colour.
    EXPECT_EQ(at(pixels, 2, 2), at(pixels, kWidth - 3, kHeight - 3));
    expectMatchesPicture("LevelFrames_endCountdown", pixels);
}

TEST_F(LevelFrames, PlayerPanelShowsScoreAmmunitionLifeGrenadesAndWeapon) {
    setUpPanel();
    // The layout shows the labels' texts of the frame before, as in the game.
    frame();
    const std::vector<uint32_t> pixels = frame();
    expectMatchesPicture("LevelFrames_playerPanel", pixels);
}

// The pop-up's places come from the test's own helpers, so that the frame does not change with
// the rest of the sample layout.
TEST_F(LevelFrames, BonusPopupShowsItsIconNameAndPoints) {
    LevelTest::FakeHud places;
    places.rects[u"HELPER_BonusP1"] = {-1.6f, 0.4f, 0.9f, 0.2f};
    places.rects[u"HELPER_BonusEndP1"] = {-1.6f, -0.9f, 0.9f, 0.2f};
    level_->setHud(&places);
    Level::BonusDef headshot;
    headshot.image = picture(0xFFFFC020u);
    headshot.displayName = u"HEADSHOT";
    const float name[4] = {0.2f, 0.0f, 0.7f, 0.1f};
    const float score[4] = {0.2f, 0.1f, 0.7f, 0.1f};
    std::copy(name, name + 4, headshot.nameRect);
    std::copy(score, score + 4, headshot.scoreRect);
    Level::bonusDefs() = {headshot};
    level_->bonusEntries[0].push_back({0, Level::BonusPopupState::Holding, 800, u"", 100, 0.5f, 0.0125f});
    const std::vector<uint32_t> pixels = frame();
    level_->setHud(nullptr);
    Level::bonusDefs().clear();
    expectMatchesPicture("LevelFrames_bonusPopup", pixels);
}

// A hit the player takes reddens the picture's edges, all round for a hit from in sight and the
// one side's for a hit from beside the picture, with the sample HUD's pictures where its layout
// puts them; the middle of the picture, where the crosshair mostly stands, stays clear (a mark
// there reads as the crosshair's own blocked-trigger sign).
TEST_F(LevelFrames, DamageIndicatorsReddenThePicturesEdgesAndLeaveItsMiddleClear) {
    Level::LevelHudAssets& a = level_->hudAssets;
    for (int side = 0; side < 3; ++side) a.hit[static_cast<size_t>(side)] = sampleHelper(u"HELPER_hit" + Tolm::widen(std::to_string(side)));
    level_->hudShown = false;
    const std::vector<uint32_t> clear = frame();
    // How far red stands above the pixel's green and blue.
    const auto red = [](uint32_t argb) {
        return static_cast<int>(argb >> 16 & 0xFF) - (static_cast<int>(argb >> 8 & 0xFF) + static_cast<int>(argb & 0xFF)) / 2;
    };
    const struct {
        int side;
        bool left, right;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side));
        level_->damageIndicators = {{c.side, 2.0f}};
        const std::vector<uint32_t> hit = frame();
        savePicture("LevelFrames_damageIndicator" + std::to_string(c.side), hit, kWidth, kHeight);
        int marked = 0;
        for (int y = kHeight * 3 / 10; y < kHeight * 7 / 10; ++y)
            for (int x = kWidth / 2 - kHeight / 5; x < kWidth / 2 + kHeight / 5; ++x)
                for (int shift : {0, 8, 16})
                    marked += std::abs(static_cast<int>(at(hit, x, y) >> shift & 0xFF) -
                                       static_cast<int>(at(clear, x, y) >> shift & 0xFF)) > 8
                                  ? 1
                                  : 0;
        EXPECT_EQ(marked, 0) << "the hit marks the middle of the picture";
        EXPECT_EQ(red(at(hit, 1, kHeight / 2)) - red(at(clear, 1, kHeight / 2)) > 25, c.left) << "the left edge";
        EXPECT_EQ(red(at(hit, kWidth - 2, kHeight / 2)) - red(at(clear, kWidth - 2, kHeight / 2)) > 25, c.right)
            << "the right edge";
    }
    level_->damageIndicators.clear();
}

TEST_F(LevelFrames, HalfFadeDarkensTheWholePicture) {
    setUpPanel();
    frame();
    const std::vector<uint32_t> clear = frame();
    level_->fadeValue = 0.5f;
    const std::vector<uint32_t> faded = frame();
    const int x = kWidth / 2;
    const int y = kHeight / 2;
    EXPECT_NEAR(brightness(at(faded, x, y)), brightness(at(clear, x, y)) / 2, 6);
    expectMatchesPicture("LevelFrames_halfFade", faded);
}

// Pushed right and down as far as the mouse goes, the pointer rests on the picture's far edges:
// the screen's, or on a 4:3 view the letterbox band's below the world. The crosshair's tip
// (where its picture's clear quarters meet its opaque one) stays on the picture's last column
// and row, so the opaque quarter shows in its corner pixel. The 4:3 view is drawn into the left
// of the fixture's target.
TEST_F(LevelFrames, TheCrosshairsTipStaysOnTheLastPixelAtTheRightAndBottomEdges) {
    level_->hudAssets.targeter[0] = {picture(64, 64, [](int x, int y) { return x >= 32 && y >= 32 ? 0xFFFFFFFFu : 0u; }),
                                     {-0.2f, -0.2f, 0.4f, 0.4f}};
    PlayerControls& controls = *PlayerControls::instance();
    controls.types[0] = kControlsMouse;
    const float previousAspect = Tolm::screenAspect;
    const struct {
        int width, height;
        int lastRow;  // the picture's
        const char* name;
    } views[] = {
        {kWidth, kHeight, kHeight - 1, "LevelFrames_crosshairAtTheEdges"},
        {192, 144, 125, "LevelFrames_crosshairAtTheEdges192x144"},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        window_.desc().width = view.width;
        window_.desc().height = view.height;
        Tolm::screenAspect = static_cast<float>(view.width) / static_cast<float>(view.height);
        const Tolm::Rect area = level_->pictureArea();
        controls.pointers[0] = {area.x + area.width, area.y + area.height};
        const std::vector<uint32_t> whole = frame(view.width, view.height);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < view.height; ++y)
            pixels.insert(pixels.end(), whole.begin() + y * kWidth, whole.begin() + y * kWidth + view.width);
        savePicture(view.name, pixels, view.width, view.height);
        const auto pixel = [&](int x, int y) { return pixels[static_cast<size_t>(y * view.width + x)]; };
        const uint32_t clear = pixel(2, view.lastRow);
        const int right = view.width - 1;
        EXPECT_NE(pixel(right, view.lastRow), clear) << "the tip is off the picture";
        EXPECT_EQ(pixel(right, view.lastRow - 2), clear) << "the clear quarter above the tip";
        EXPECT_EQ(pixel(right - 2, view.lastRow), clear) << "the clear quarter left of the tip";
    }
    window_.desc().width = kWidth;
    window_.desc().height = kHeight;
    Tolm::screenAspect = previousAspect;
}

// A vignette of 32 x 32 texels, clear on texels 8..23 x 10..21 and darker towards the edges,
// over the whole screen: drawn as the ring around its clear middle it gives the picture drawn
// whole, but for rounding of the interpolated texture coordinates (one step, in few pixels).
TEST_F(LevelFrames, TheVignetteRingGivesTheWholeVignettesPicture) {
    Tolm::Image* vignette = picture(32, 32, [](int x, int y) -> uint32_t {
        if (x >= 8 && x <= 23 && y >= 10 && y <= 21) return 0;
        const int edge = std::min(std::min(x, 31 - x), std::min(y, 31 - y));
        return static_cast<uint32_t>(0xF0 - edge * 20) << 24 | 0x102030u;
    });
    ASSERT_NE(vignette, nullptr);
    const Tolm::Rect middle = Level::clearMiddle(*vignette);
    EXPECT_EQ(middle, (Tolm::Rect{9.0f / 32, 11.0f / 32, 14.0f / 32, 10.0f / 32})) << "one texel inside the clear ones";
    Tolm::Image* centreShaded = picture(8, 8, [](int x, int y) { return x == 4 && y == 4 ? 0x01000000u : 0u; });
    ASSERT_NE(centreShaded, nullptr);
    EXPECT_EQ(Level::clearMiddle(*centreShaded), Tolm::Rect{}) << "no clear middle: drawn whole";

    const Tolm::Rect screen = Tolm::canvasToScreen({0.0f, 0.0f, 1.0f, 1.0f}, Tolm::kUiScale);
    const Tolm::Vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
    Level::LevelPainter painter;
    Level::VignetteRing ring;
    std::vector<uint32_t> pictures[2];
    for (int drawnAsRing = 0; drawnAsRing < 2; ++drawnAsRing) {
        queue_->reset();
        queue_->setClearColor(0.35f, 0.5f, 0.65f, 1.0f);
        Tolm::beginSceneFrame(&arena_, queue_);
        if (drawnAsRing == 1)
            ring.draw(painter, vignette, screen, white, 1);
        else
            painter.image(vignette, screen, {0.0f, 0.0f, 1.0f, 1.0f}, white, 1);
        Tolm::endSceneFrame();
        EXPECT_EQ(queue_->quads2D().size(), drawnAsRing == 1 ? 4u : 1u);
        pictures[drawnAsRing] = drawFrame();
        savePicture(drawnAsRing == 1 ? "LevelFrames_vignetteRing" : "LevelFrames_vignetteWhole", pictures[drawnAsRing],
                    kWidth, kHeight);
    }
    int differing = 0, worst = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) {
        for (int shift : {0, 8, 16}) {
            const int d = std::abs(static_cast<int>(pictures[0][i] >> shift & 0xFF) -
                                   static_cast<int>(pictures[1][i] >> shift & 0xFF));
            worst = std::max(worst, d);
        }
        differing += pictures[0][i] != pictures[1][i] ? 1 : 0;
    }
    EXPECT_LE(worst, 1);
    EXPECT_LE(differing, static_cast<int>(pictures[0].size() / 100));
    // The clear middle keeps the scene's colour.
    EXPECT_EQ(at(pictures[1], kWidth / 2, kHeight / 2), at(pictures[0], kWidth / 2, kHeight / 2));
}

// On a view narrower than the 16:9 layout the letterbox bands fill everything above and below
// the layout: no row of the world shows past them, however narrow the view. Each view is drawn
// into the left of the fixture's target; 14 x 140 is the aspect 0.1 that a 1 x 720 window's
// view is held to, 144 x 144 a 720 x 720 window's.
TEST_F(LevelFrames, TheLetterboxBandsReachTheEdgesOfNarrowViews) {
    struct View {
        int width, height;
    };
    const float previousAspect = Tolm::screenAspect;
    level_->hudShown = false;
    for (const View view : {View{192, 144}, View{144, 144}, View{108, 144}, View{14, 140}}) {
        const std::string name =
            "LevelFrames_letterbox" + std::to_string(view.width) + "x" + std::to_string(view.height);
        SCOPED_TRACE(name);
        window_.desc().width = view.width;
        window_.desc().height = view.height;
        Tolm::screenAspect = static_cast<float>(view.width) / static_cast<float>(view.height);
        const std::vector<uint32_t> whole = frame(view.width, view.height);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < view.height; ++y)
            pixels.insert(pixels.end(), whole.begin() + y * kWidth, whole.begin() + y * kWidth + view.width);
        savePicture(name, pixels, view.width, view.height);

        // The layout's rows, less a row on each side for the bands' filtered edges.
        const float layoutHeight = static_cast<float>(view.width) * 9.0f / 16.0f;
        const int top = static_cast<int>(std::floor((static_cast<float>(view.height) - layoutHeight) / 2.0f));
        const int bottom = view.height - top;
        const uint32_t world = pixels[static_cast<size_t>(view.height / 2 * view.width + view.width / 2)];
        EXPECT_GT(brightness(world), 200) << "the world shows in the middle";
        for (int y = 0; y < view.height; ++y) {
            if (y >= top - 1 && y <= bottom) continue;
            for (int x = 0; x < view.width; ++x)
                ASSERT_LE(brightness(pixels[static_cast<size_t>(y * view.width + x)]), 12)
                    << "the world shows at " << x << ", " << y << " past the bands";
        }
    }
    window_.desc().width = kWidth;
    window_.desc().height = kHeight;
    Tolm::screenAspect = previousAspect;
}

// What the level draws over its world is cut at the picture's edge on a letterboxed view, as a
// 16:9 screen cuts it at its own: a blood mark of a hit near the top or bottom of the window
// (as a life bar or a points pop-up of an enemy behind a band would be) leaves the bands black.
TEST_F(LevelFrames, NothingTheLevelDrawsShowsInTheLetterboxBands) {
    struct View {
        int width, height;
    };
    const float previousAspect = Tolm::screenAspect;
    level_->hudShown = false;
    level_->hudAssets.hitMark[0] = {picture(0xFFFFFFFFu), {0.0f, 0.0f, 0.8f, 0.3f}};
    for (const View view : {View{192, 144}, View{144, 144}}) {
        const std::string name =
            "LevelFrames_marksInTheBands" + std::to_string(view.width) + "x" + std::to_string(view.height);
        SCOPED_TRACE(name);
        window_.desc().width = view.width;
        window_.desc().height = view.height;
        Tolm::screenAspect = static_cast<float>(view.width) / static_cast<float>(view.height);
        // Each mark reaches 0.1 into the picture and 0.2 past its edge.
        const float edge = Tolm::screenAspect * 9.0f / 16.0f;
        level_->bloodSplats = {{0.0f, -edge - 0.05f, 2.0f, 0}, {0.0f, edge + 0.05f, 2.0f, 0}};
        level_->bloodSplatTimes = {1.0f, 1.0f};
        const std::vector<uint32_t> whole = frame(view.width, view.height);
        std::vector<uint32_t> pixels;
        for (int y = 0; y < view.height; ++y)
            pixels.insert(pixels.end(), whole.begin() + y * kWidth, whole.begin() + y * kWidth + view.width);
        savePicture(name, pixels, view.width, view.height);

        const float layoutHeight = static_cast<float>(view.width) * 9.0f / 16.0f;
        const int top = static_cast<int>(std::floor((static_cast<float>(view.height) - layoutHeight) / 2.0f));
        const int bottom = view.height - top;
        // The marks show inside the picture, next to its edges.
        EXPECT_GT(brightness(pixels[static_cast<size_t>((top + 1) * view.width + view.width / 2)]), 200);
        EXPECT_GT(brightness(pixels[static_cast<size_t>((bottom - 2) * view.width + view.width / 2)]), 200);
        for (int y = 0; y < view.height; ++y) {
            if (y >= top - 1 && y <= bottom) continue;
            for (int x = 0; x < view.width; ++x)
                ASSERT_LE(brightness(pixels[static_cast<size_t>(y * view.width + x)]), 12)
                    << "a mark shows at " << x << ", " << y << " in a band";
        }
    }
    level_->bloodSplats.clear();
    level_->bloodSplatTimes.clear();
    window_.desc().width = kWidth;
    window_.desc().height = kHeight;
    Tolm::screenAspect = previousAspect;
}

TEST(ScreenOverlay, RectanglesWhollyOffTheScreenAreKnown) {
    struct Case {
        Tolm::Rect rect;
        float aspect;
        bool off;
    };
    const float wide = 16.0f / 9.0f;
    const Case cases[] = {
        {{-wide, -1.6f, 2 * wide, 0.6f}, wide, true},   // the upper letterbox band at 16:9
        {{-wide, 1.0f, 2 * wide, 0.6f}, wide, true},    // the lower one, touching the edge only
        {{-wide, -1.2f, 2 * wide, 0.2f}, 4.0f / 3.0f, true},
        {{-1.0f, -1.3f, 2.0f, 0.4f}, 4.0f / 3.0f, false},  // reaching 0.1 into the screen
        {{1.5f, 0.0f, 0.5f, 0.5f}, 4.0f / 3.0f, true},     // right of a 4:3 screen
        {{1.5f, 0.0f, 0.5f, 0.5f}, wide, false},
        {{0.2f, 0.5f, -0.4f, -2.0f}, wide, false},         // mirrored sizes
        {{0.2f, -1.0f, -0.4f, -0.5f}, wide, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Level::offScreen(c.rect, c.aspect), c.off) << c.rect.x << " " << c.rect.y << " " << c.aspect;
}

}  // namespace
}  // namespace Tolm_render::Test
