#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "PictureChecks.h"

namespace {

using XRoad::Picture;
using XRoad::PixelBox;

struct Colour {
    unsigned char r, g, b;
};

constexpr Colour kSky{25, 49, 87};
constexpr Colour kWall{60, 58, 55};
constexpr Colour kWhite{255, 255, 255};

Picture blackPicture(int width, int height) {
    return {width, height, std::vector<unsigned char>(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0)};
}

void fillRows(Picture& picture, int top, int bottom, Colour colour) {
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.width; ++x) {
            unsigned char* at = &picture.rgb[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                                              static_cast<size_t>(x)) * 3];
            at[0] = colour.r, at[1] = colour.g, at[2] = colour.b;
        }
}

// The window sizes the road plays at, and shapes the README allows beyond them, with where the
// level's view lies (black bands above and below it on a narrower window than 16:9) and the
// first row of the yard's wall in its first look, counted by hand: the wall's top lies at 37%
// of the look, which is 16:9 and as wide as the window (at 800 x 800 the road's picture shows
// it at row 340).
struct WindowCase {
    const char* name;
    int width, height;
    PixelBox view;
    int wallTop;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.width << " x " << c.height; }

const WindowCase kWindows[] = {
    {"Wide16x9", 1280, 720, {0, 0, 1280, 720}, 266},
    {"FourByThree", 1024, 768, {0, 96, 1024, 672}, 309},
    {"Square", 800, 800, {0, 175, 800, 625}, 340},
    {"Tall", 400, 1600, {0, 688, 400, 913}, 771},
    // Wider than the view: the world fills the window's sides and the window shows the middle
    // rows of the look (1080 rows tall, from row -240).
    {"WiderThanTheView", 1920, 600, {427, 0, 1493, 600}, 160},
};

class EveryWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(EveryWindow, TheViewLiesWhereTheGamePlacesIt) {
    const WindowCase& c = GetParam();
    const PixelBox view = XRoad::viewBox(c.width, c.height);
    EXPECT_EQ(view.left, c.view.left);
    EXPECT_EQ(view.top, c.view.top);
    EXPECT_EQ(view.right, c.view.right);
    EXPECT_EQ(view.bottom, c.view.bottom);
}

// The yard as the level shows it, between its black bands; the same view with the camera on the
// ground (no sky in it) is no yard, whatever the bands hold.
TEST_P(EveryWindow, TheYardIsFoundInTheView) {
    const WindowCase& c = GetParam();
    const int bandTop = c.view.top, bandBottom = c.height - c.view.bottom;
    Picture yard = blackPicture(c.width, c.height);
    fillRows(yard, bandTop, c.wallTop, kSky);
    fillRows(yard, c.wallTop, c.height - bandBottom, kWall);
    EXPECT_EQ(XRoad::checkYard(yard), "");

    Picture ground = blackPicture(c.width, c.height);
    fillRows(ground, bandTop, c.height - bandBottom, kWall);
    fillRows(ground, 0, bandTop, kSky);
    fillRows(ground, c.height - bandBottom, c.height, kSky);
    EXPECT_NE(XRoad::checkYard(ground).find("no yard"), std::string::npos);
}

// The darkest screen the road shows, the story's white lines on black, lights 0.9% of the view
// at any window size; a black view is black however much of the bands beside it is lit.
TEST_P(EveryWindow, NotBlackReadsTheView) {
    const WindowCase& c = GetParam();
    const PixelBox& view = c.view;
    const int viewWidth = view.right - view.left;
    const int viewPixels = viewWidth * (view.bottom - view.top);
    Picture story = blackPicture(c.width, c.height);
    const int lit = viewPixels * 9 / 1000;
    for (int i = 0; i < lit; ++i) {
        const size_t x = static_cast<size_t>(view.left + i % viewWidth), y = static_cast<size_t>(view.top + i / viewWidth);
        unsigned char* at = &story.rgb[(y * static_cast<size_t>(c.width) + x) * 3];
        at[0] = kWhite.r, at[1] = kWhite.g, at[2] = kWhite.b;
    }
    EXPECT_EQ(XRoad::checkNotBlack(story), "");

    Picture dark = blackPicture(c.width, c.height);
    if (view.top > 0) fillRows(dark, 0, view.top, kWhite);
    const std::string wrong = XRoad::checkNotBlack(dark);
    EXPECT_NE(wrong.find("100.0% of the view"), std::string::npos) << wrong;
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindow, testing::ValuesIn(kWindows),
                         [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

}  // namespace
