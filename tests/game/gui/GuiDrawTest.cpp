// What canvases and buttons hand to the frame's render queue: rectangles moved by the offset,
// texture corners, and alphas from the fade, the multiplier and the button's cross-fade.
#include <gtest/gtest.h>

#include <string>

#include "draw2d/Draw2DFakes.h"
#include "draw2d/Image.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"

namespace Tolm::Test {
namespace {

class GuiDraw : public Draw2DTest {
protected:
    // Writes a 64 by 64 white PNG and loads it into the image. The image is the caller's and must
    // stay alive while an element draws with it. A failed ASSERT leaves this helper only, and the
    // test carries on.
    void load(Image& image, const std::string& name) {
        const std::string path = folder() + name;
        writeBytes(path, pngOf(64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFFu)));
        ASSERT_TRUE(image.load(path.c_str(), 12));
    }
    // The quad's corner in view coordinates.
    Vec2 corner(size_t quad, int i) const {
        // Corner 0 is the rectangle's origin and corner 2 the opposite one, so the two together
        // give position and size. The at() call throws if the quad was never queued.
        float view[2];
        toView(queue_.quads2D.at(quad).corners[i], view);
        return {view[0], view[1]};
    }
    float quadAlpha(size_t quad) const { return queue_.quads2D.at(quad).colours[0][3]; }
};

TEST_F(GuiDraw, ACanvasDrawsItsTextureCornersAtItsAlphaUntilTheMultiplierVanishes) {
    Image image;
    load(image, "canvas.png");
    guiCanvas canvas("", Rect{-0.5f, -0.25f, 1.0f, 0.5f});
    canvas.setImage(&image);
    canvas.setTexCoords(0.25f, 0.0f, 0.75f, 0.5f);
    canvas.show(0);
    // A fully shown canvas has alpha 1, so the multiplier alone gives 0.5. The offset moves the
    // left edge from -0.5 to -0.25.
    canvas.setAlphaAndOffset(0.5f, 0.25f, 0.0f);
    canvas.draw();
    ASSERT_EQ(queue_.quads2D.size(), 1u);
    EXPECT_FLOAT_EQ(quadAlpha(0), 0.5f);
    const float uv[4][2] = {{0.25f, 0.0f}, {0.75f, 0.0f}, {0.75f, 0.5f}, {0.25f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(queue_.quads2D[0].texCoords[i][0], uv[i][0]) << i;
        EXPECT_FLOAT_EQ(queue_.quads2D[0].texCoords[i][1], uv[i][1]) << i;
    }
    EXPECT_NEAR(corner(0, 0).x, -0.25f, 1e-5f) << "the base position plus the offset";
    EXPECT_NEAR(corner(0, 2).y, 0.25f, 1e-5f);

    canvas.setAlphaAndOffset(0.0009f, -55.0f, 0.0f);
    canvas.draw();
    // The queue was not cleared, so a count still at 1 means that the second draw added nothing.
    EXPECT_EQ(queue_.quads2D.size(), 1u);
}

TEST_F(GuiDraw, AButtonCrossFadesNormalAndOverAndDrawsClickAlone) {
    Image normal, over, click;
    load(normal, "normal.png");
    load(over, "over.png");
    load(click, "click.png");
    // Each state has its own size, so the far corner tells which image was drawn: with the x
    // offset of 0.1 it lies at 0.5, 0.6 or 0.7.
    Rect rects[guiButton::kStates] = {{0.0f, 0.0f, 0.4f, 0.2f}, {0.0f, 0.0f, 0.5f, 0.3f}, {0.0f, 0.0f, 0.6f, 0.4f}};
    guiButton button({}, rects, Rect{}, u"");
    button.setStateImage(guiButton::kNormal, {&normal, rects[0]});
    button.setStateImage(guiButton::kOver, {&over, rects[1]});
    button.setStateImage(guiButton::kClick, {&click, rects[2]});
    button.show(0);
    button.setAlphaAndOffset(0.8f, 0.1f, -0.2f);
    button.draw();
    ASSERT_EQ(queue_.quads2D.size(), 2u);
    EXPECT_FLOAT_EQ(quadAlpha(0), 0.8f) << "NORMAL at the full cross-fade";
    EXPECT_FLOAT_EQ(quadAlpha(1), 0.0f) << "OVER drawn, invisible";
    EXPECT_NEAR(corner(0, 0).x, 0.1f, 1e-5f);
    EXPECT_NEAR(corner(0, 0).y, -0.2f, 1e-5f);
    EXPECT_NEAR(corner(1, 2).x, 0.6f, 1e-5f) << "OVER in its own rectangle";

    // Cleared so that the count below covers the second draw alone. The offset and the multiplier
    // of 0.8 stay in force.
    queue_.quads2D.clear();
    button.setToggle(true);
    button.setChecked(true);
    button.draw();
    ASSERT_EQ(queue_.quads2D.size(), 1u);
    EXPECT_FLOAT_EQ(quadAlpha(0), 0.8f);
    EXPECT_NEAR(corner(0, 2).x, 0.7f, 1e-5f) << "the CLICK image";
}

}  // namespace
}  // namespace Tolm::Test
