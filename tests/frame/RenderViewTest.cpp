/*
 * Checks how a RenderView fits its picture into a window and how it turns pixel and window
 * positions into view coordinates. WindowedView joins a window of a chosen size to a view, and
 * tables of cases compare the results with numbers worked out beforehand. The mapping cases build
 * on the same letterboxed area as the box cases, so a change to the aspect limits shows up in
 * both. Over that area view y runs from -1 to 1 and x from minus to plus its aspect ratio.
 */
#include <gtest/gtest.h>

#include "render/RenderView.h"
#include "render/RenderWindow.h"

namespace {

using Tolm::RenderView;

// The view works on the window it is pointed at, so the two live together; window is declared
// first and is therefore built before view and destroyed after it.
struct WindowedView {
    WindowedView(int width, int height, float pixelAspect = 1.0f) {
        window.desc().width = width;
        window.desc().height = height;
        window.desc().scale = pixelAspect;
        // Size and scale are filled in first, so the tests do not depend on when the view reads
        // them.
        view.setWindow(&window);
    }
    Tolm_render::RenderWindow window;
    RenderView view;
};

struct LetterboxCase {
    int width, height;
    float pixelAspect;
    int offsetX, offsetY, boxWidth, boxHeight;
    // Box width times pixel aspect, 1000 * 2 = 2000 in the last case. The render height is
    // expected to equal boxHeight and so has no field.
    int renderWidth;
};

// googletest finds this by argument lookup, so it must stay in the namespace of LetterboxCase;
// without it a failure prints raw bytes.
void PrintTo(const LetterboxCase& c, std::ostream* os) { *os << c.width << "x" << c.height << " @" << c.pixelAspect; }

class RenderViewLetterbox : public ::testing::TestWithParam<LetterboxCase> {};

TEST_P(RenderViewLetterbox, FitsTheWindowInsideTheAspectRange) {
    const LetterboxCase& c = GetParam();
    WindowedView w(c.width, c.height, c.pixelAspect);
    int offsetX, offsetY, width, height, renderWidth, renderHeight;
    float pixelAspect;
    w.view.letterbox(offsetX, offsetY, width, height, pixelAspect);
    EXPECT_EQ(offsetX, c.offsetX);
    EXPECT_EQ(offsetY, c.offsetY);
    EXPECT_EQ(width, c.boxWidth);
    EXPECT_EQ(height, c.boxHeight);
    EXPECT_EQ(pixelAspect, c.pixelAspect);
    w.view.renderSize(renderWidth, renderHeight);
    EXPECT_EQ(renderWidth, c.renderWidth);
    EXPECT_EQ(renderHeight, c.boxHeight);
}

// At pixel aspect 1 the box is held between 0.1 and 10: 2000x100 has aspect 20, so its width drops
// to 1000 and the other 1000 pixels become two bars of 500. 100x2000 does the same with its
// height.
INSTANTIATE_TEST_SUITE_P(
    Windows, RenderViewLetterbox,
    ::testing::Values(LetterboxCase{1280, 720, 1.0f, 0, 0, 1280, 720, 1280},
                      LetterboxCase{1280, 1024, 1.0f, 0, 0, 1280, 1024, 1280},
                      LetterboxCase{2000, 100, 1.0f, 500, 0, 1000, 100, 1000},
                      LetterboxCase{100, 2000, 1.0f, 0, 500, 100, 1000, 100},
                      // A wide pixel narrows the range: 10 / 2 = 5 is the widest allowed.
                      LetterboxCase{1200, 200, 2.0f, 100, 0, 1000, 200, 2000}),
    [](const ::testing::TestParamInfo<LetterboxCase>& info) {
        // Test names must be unique and may not hold a dot, which std::to_string would write for a
        // float. The cast drops the fraction, so two cases of one size with aspects 1.0 and 1.5
        // would clash.
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "Aspect" +
               std::to_string(static_cast<int>(info.param.pixelAspect));
    });

// Axis 0 shrinks the side that is too long, while a letter grows the side it names: 2000x100
// becomes 1000x100 with 0 but 2000x200 with 'y'. The pixel aspect is passed in, so no window is
// needed.
TEST(RenderView, FitSizeCorrectsTheAxisItIsAskedTo) {
    RenderView view;
    struct Case {
        int width, height;
        char axis;
        int fittedWidth, fittedHeight;
    } cases[] = {
        {2000, 100, 0, 1000, 100},   // too wide: narrower
        {2000, 100, 'y', 2000, 200}, // too wide: taller
        {100, 2000, 0, 100, 1000},   // too narrow: lower
        {100, 2000, 'x', 200, 2000}, // too narrow: wider
        {640, 480, 'x', 640, 480},
    };
    for (const Case& c : cases) {
        int width = c.width, height = c.height;
        view.fitSize(width, height, 1.0f, c.axis);
        // The axis is printed as a number because 0 as a char would put a NUL into the message.
        EXPECT_EQ(width, c.fittedWidth) << c.width << "x" << c.height << " axis " << int(c.axis);
        EXPECT_EQ(height, c.fittedHeight) << c.width << "x" << c.height << " axis " << int(c.axis);
    }
}

TEST(RenderView, WithoutAWindowTheViewIsOnePixel) {
    RenderView view;
    // The starting values differ from the expected ones, so a result left unwritten fails.
    int offsetX = -1, offsetY = -1, width = 0, height = 0;
    float pixelAspect = 0;
    view.letterbox(offsetX, offsetY, width, height, pixelAspect);
    EXPECT_EQ(offsetX, 0);
    EXPECT_EQ(offsetY, 0);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(pixelAspect, 1.0f);
}

struct PointCase {
    float inX, inY;
    float outX, outY;
};

void expectMapped(const RenderView& view, const PointCase* cases, size_t count, bool pixels) {
    for (size_t i = 0; i < count; ++i) {
        const PointCase& c = cases[i];
        float x = 0, y = 0;
        if (pixels) {
            view.pixelToView(static_cast<int>(c.inX), static_cast<int>(c.inY), x, y, true);
        } else {
            view.windowToView(c.inX, c.inY, x, y);
        }
        // A tolerance is needed since values such as 16 / 9 have no exact float form.
        EXPECT_NEAR(x, c.outX, 1e-4) << "(" << c.inX << ", " << c.inY << ")";
        EXPECT_NEAR(y, c.outY, 1e-4) << "(" << c.inX << ", " << c.inY << ")";
    }
}

TEST(RenderView, PixelToViewMapsTheLetterboxedAreaOntoViewCoordinates) {
    WindowedView full(1280, 720);
    const PointCase fullCases[] = {{0, 0, -16.0f / 9, -1}, {1280, 720, 16.0f / 9, 1}, {640, 360, 0, 0}};
    expectMapped(full.view, fullCases, std::size(fullCases), true);

    // Bars left and right: the area starts at pixel 500.
    WindowedView wide(2000, 100);
    // Pixels in a bar are not clamped: x 0 lies at (0 - 500) / 1000 = -0.5 of the area, which
    // gives -0.5 * 2 - 1 = -2, times the aspect 10 is -20.
    const PointCase wideCases[] = {{500, 0, -10, -1}, {1500, 100, 10, 1}, {1000, 50, 0, 0}, {0, 0, -20, -1}};
    expectMapped(wide.view, wideCases, std::size(wideCases), true);

    // Pixels twice as wide as high: the view is twice as wide as the pixel count suggests.
    WindowedView stretched(1280, 720, 2.0f);
    const PointCase stretchedCases[] = {{0, 0, -32.0f / 9, -1}, {1280, 720, 32.0f / 9, 1}, {640, 360, 0, 0}};
    expectMapped(stretched.view, stretchedCases, std::size(stretchedCases), true);
}

TEST(RenderView, WindowToViewRemapsWholeWindowCoordinatesIntoTheLetterbox) {
    // Bars above and below: window aspect 0.05, the area covers window y -0.5..0.5.
    WindowedView tall(100, 2000);
    // The area is 1000 of 2000 pixels high, so one view unit spans half as many pixels as one
    // window unit and both axes double: (0.05, 1) becomes (0.1, 2), beyond the area's edge at y 1.
    const PointCase tallCases[] = {
        {-0.05f, -1, -0.1f, -2}, {0.05f, 1, 0.1f, 2}, {0, 0, 0, 0}, {-0.05f, -0.5f, -0.1f, -1}, {0.05f, 0.5f, 0.1f, 1}};
    expectMapped(tall.view, tallCases, std::size(tallCases), false);

    WindowedView full(1280, 720);
    // Without bars the area is the whole window, so points must come back unchanged.
    const PointCase fullCases[] = {{-16.0f / 9, -1, -16.0f / 9, -1}, {16.0f / 9, 1, 16.0f / 9, 1}, {0, 0, 0, 0}};
    expectMapped(full.view, fullCases, std::size(fullCases), false);
}

}  // namespace
