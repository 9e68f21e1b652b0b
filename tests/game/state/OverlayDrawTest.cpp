// What the overlay hands to the frame's render queue: info popups scaled and faded by their
// age, and the players' pointer sprites.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "draw2d/Draw2DFakes.h"
#include "draw2d/Image.h"
#include "game/shell/GuiState.h"
#include "game/shell/PlayerControls.h"
#include "game/state/CommonAssets.h"
#include "game/state/GameState.h"

namespace Tolm::Test {
namespace {

class OverlayDraw : public Draw2DTest {
protected:
    void SetUp() override {
        Draw2DTest::SetUp();
        const std::string path = folder() + "white.png";
        writeBytes(path, pngOf(16, 16, std::vector<uint32_t>(16 * 16, 0xFFFFFFFFu)));
        ASSERT_TRUE(image_.load(path.c_str(), 12));
    }
    // The state's popups and the common assets may still point at image_, so they are replaced
    // here, before the fixture's members are destroyed.
    void TearDown() override {
        GameState::instance(true);
        PlayerControls::instance(true);
        CommonAssets::instance(true);
        resetGuiState();
        Draw2DTest::TearDown();
    }
    // Converts a queued corner back to view coordinates. Corner 0 has the smallest x and y and
    // corner 2 the largest, so these two give a quad's position and size.
    Vec2 corner(size_t quad, int i) const {
        float view[2];
        toView(queue_.quads2D.at(quad).corners[i], view);
        return {view[0], view[1]};
    }

    Image image_;
};

TEST_F(OverlayDraw, APopupIsScaledAndFadedByItsAge) {
    struct Case {
        float age;
        float alpha;
    } cases[] = {{0.25f, 0.5f}, {1.0f, 1.0f}, {2.75f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        queue_.quads2D.clear();
        GameState* state = GameState::instance();
        // Popups outlive the round, so without this the previous one would be drawn too and index
        // 0 would not be the new one.
        state->infoPopups.clear();
        state->queueInfoPopup(&image_, u"Ala: Trophy", -0.5f, -0.25f, 1.0f, 0.5f);
        // Setting the age directly picks a moment of the popup's life without waiting for it.
        state->infoPopups[0].age = c.age;
        state->drawOverlay();
        ASSERT_EQ(queue_.quads2D.size(), 1u) << "the popup's background; no font draws no text";
        EXPECT_NEAR(queue_.quads2D[0].colours[0][3], c.alpha, 1e-5f);
        // The size follows the sine of the alpha, not the alpha itself. At alpha 0.5 the factor is
        // sin(pi/4), about 0.707, so the edges at -0.5 and 0.5 move to about -0.354 and 0.354. The
        // rectangle is centred on the origin, so its corners can simply be multiplied.
        const float s = std::sin(c.alpha * std::numbers::pi_v<float> / 2.0f);
        EXPECT_NEAR(corner(0, 0).x, -0.5f * s, 1e-4f) << "scaled about the centre";
        EXPECT_NEAR(corner(0, 2).x, 0.5f * s, 1e-4f);
        EXPECT_NEAR(corner(0, 2).y - corner(0, 0).y, 0.5f * s, 1e-4f);
    }
}

TEST_F(OverlayDraw, NullCommonImagesDrawNothing) {
    GameState* state = GameState::instance();
    state->players[0].active = 1;
    state->players[2].active = 1;
    state->drawOverlay();
    EXPECT_TRUE(queue_.quads2D.empty()) << "markers before the common assets are loaded";
    // Player 0 is active as well but still has no image, so exactly one quad is expected from the
    // next draw.
    CommonAssets::instance()->players[2].image = &image_;
    CommonAssets::instance()->players[2].rect = {0.0f, 0.0f, 0.25f, 0.25f};
    state->drawOverlay();
    ASSERT_EQ(queue_.quads2D.size(), 1u);
    const Vec4 colour = playerColour(2);
    EXPECT_FLOAT_EQ(queue_.quads2D[0].colours[0][0], colour.x);
    EXPECT_FLOAT_EQ(queue_.quads2D[0].colours[0][3], colour.w);
    EXPECT_EQ(queue_.quads2D[0].flags, 1) << "alpha blending, never the material bit";
}

TEST_F(OverlayDraw, TheCursorIsCentredOnTheActivePlayersPointerInPointerMode) {
    GameState* state = GameState::instance();
    drawPlayerCursor(&image_, 0);
    EXPECT_TRUE(queue_.quads2D.empty()) << "not active";
    state->players[0].active = 1;
    PlayerControls::instance()->pointers[0] = {0.25f, -0.5f};
    drawPlayerCursor(&image_, 0);
    ASSERT_EQ(queue_.quads2D.size(), 1u);
    // The sprite is 0.1 wide and about 0.1333 high, and half of each lies on either side of the
    // pointer: 0.25 - 0.05 = 0.2 and -0.5 - 0.0667 = -0.5667.
    EXPECT_NEAR(corner(0, 0).x, 0.2f, 1e-5f);
    EXPECT_NEAR(corner(0, 0).y, -0.5666667f, 1e-5f);
    EXPECT_NEAR(corner(0, 2).x, 0.3f, 1e-5f);
    EXPECT_NEAR(corner(0, 2).y, -0.4333334f, 1e-5f);
    // The draws above rely on pointer mode being in force from the start, so the mode set here
    // must be undone by the reset in TearDown. The queue is not cleared, so a count that stays at
    // 1 means that nothing was added.
    guiFocusMode(kGuiFocusMode);
    drawPlayerCursor(&image_, 0);
    EXPECT_EQ(queue_.quads2D.size(), 1u) << "none in focus mode";
}

}  // namespace
}  // namespace Tolm::Test
