#include <gtest/gtest.h>

#include <numbers>

#include "engine/math/Screen.h"

namespace {

// Sets the screen aspect for one test and puts the previous value back.
class ScreenAspect {
public:
    explicit ScreenAspect(float aspect) : saved_(Tolm::screenAspect) { Tolm::screenAspect = aspect; }
    ~ScreenAspect() { Tolm::screenAspect = saved_; }

private:
    float saved_;
};

void expectRectNear(const Tolm::Rect& actual, const Tolm::Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.width, expected.width, 1e-5f);
    EXPECT_NEAR(actual.height, expected.height, 1e-5f);
}

}  // namespace

TEST(Screen, CanvasFitsInsideTheScreen) {
    ScreenAspect wide(16.0f / 9.0f);
    const float a = 16.0f / 9.0f;
    const struct {
        Tolm::Rect canvas;
        float canvasAspect;
        Tolm::Rect screen;
    } cases[] = {
        // A 4:3 layout on a 16:9 screen fills the height.
        {{0, 0, 1, 1}, 4.0f / 3.0f, {-4.0f / 3.0f, -1, 8.0f / 3.0f, 2}},
        {{0.5f, 0.5f, 0.25f, 0.5f}, 4.0f / 3.0f, {0, 0, 2.0f / 3.0f, 1}},
        // A 21:9 layout fills the width and is letterboxed.
        {{0, 0, 1, 1}, 21.0f / 9.0f, {-a, -a * 9.0f / 21.0f, 2 * a, 2 * a * 9.0f / 21.0f}},
        // The same aspect fills the whole screen.
        {{0, 0, 1, 1}, a, {-a, -1, 2 * a, 2}},
    };
    for (const auto& c : cases) expectRectNear(Tolm::canvasToScreen(c.canvas, c.canvasAspect), c.screen);
}

TEST(Screen, WorldToScreenAndBackThroughTheCamera) {
    ScreenAspect wide(16.0f / 9.0f);
    const float a = 16.0f / 9.0f;
    const Tolm::Vec3 eye{0, -10, 2};
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34(eye, {0, 0, 2}, {0, 0, 1});
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(std::numbers::pi_v<float> / 3, a, 0.1f, 100.0f);

    // The point looked at lands in the centre; one above it lands higher (smaller y).
    const Tolm::Vec2 centre = Tolm::worldToScreen({0, 0, 2}, a, view, projection);
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    const Tolm::Vec3 world{3, 5, 4};
    const Tolm::Vec2 screen = Tolm::worldToScreen(world, a, view, projection);
    EXPECT_GT(screen.x, 0.0f);
    EXPECT_LT(screen.y, 0.0f);

    // Unprojecting that screen point gives the direction from the eye to the world point.
    const Tolm::Vec3 direction = Tolm::screenToWorldDirection(screen.x, screen.y, eye, view, projection);
    Tolm::Vec3 expected = world - eye;
    expected.normalize();
    EXPECT_NEAR(direction.x, expected.x, 1e-4f);
    EXPECT_NEAR(direction.y, expected.y, 1e-4f);
    EXPECT_NEAR(direction.z, expected.z, 1e-4f);
}

TEST(Screen, TextureRectanglesAndMirroring) {
    const struct {
        float w, h;
        Tolm::Rect uv;
    } cases[] = {
        {100, 50, {0, 1 - 50.0f / 128, 100.0f / 128, 50.0f / 128}},
        {128, 128, {0, 0, 1, 1}},
        {129, 1, {0, 1 - 1.0f / 256, 129.0f / 256, 1.0f / 256}},
        // A fractional size needs the side past it, not past its integer part.
        {128.5f, 1, {0, 1 - 1.0f / 256, 128.5f / 256, 1.0f / 256}},
        {1.5f, 1.5f, {0, 0.25f, 0.75f, 0.75f}},
        {0.5f, 0.5f, {0, 0.5f, 0.5f, 0.5f}},  // n starts at 1
        {1e30f, 1, {0, 1 - 1.0f / 1073741824, 1e30f / 1073741824, 1.0f / 1073741824}},
        {-4, 2, {0, 0, -2, 1}},  // a negative width plays no part in choosing the side
    };
    for (const auto& c : cases) expectRectNear(Tolm::uvRectInPow2Texture({5, 7, c.w, c.h}), c.uv);

    EXPECT_EQ(Tolm::mirrorRectX({1, 2, 3, 4}, 5, false), (Tolm::Rect{9, 2, -3, 4}));
    EXPECT_EQ(Tolm::mirrorRectX({1, 2, 3, 4}, 5, true), (Tolm::Rect{6, 2, 3, 4}));
}
