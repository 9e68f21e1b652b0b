#include "PictureChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/math/Screen.h"
#include "game/shell/Fonts.h"

namespace XRoad {

namespace {

// A pixel counts as black when none of its channels is brighter than this.
constexpr int kDarkLevel = 16;
// A picture with more of its pixels black than this share is nearly all black: the darkest
// the road shows, the story's white lines on black, has 0.9% of its pixels lit.
constexpr double kMostDarkShare = 0.998;

struct Rgb {
    int r, g, b;
};

Rgb pixelAt(const Picture& picture, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
    return {picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]};
}

std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100.0);
    return text;
}

// The yard's sky above its wall, as the level's first look shows it. The rail camera's field is
// turned to the window's aspect so that it spans the window's width: the look is framed on a
// 16:9 rectangle as wide as the window and centred on it, which is the view itself on a
// narrower window, and taller than a wider window, which shows its middle rows. In a band of
// that rectangle from 15% to 30% of its height down and from 10% to 90% of its width across
// (the wall's top lies lower, at 36% to 40%), as far as the view shows it, at least
// kLeastSkyShare of the pixels are the sky's dark blue: blue of 20 to 200, above the green and
// more than a third above the red (the sky seen runs from 21, 28, 37 to 25, 49, 87).
constexpr double kSkyTop = 0.15, kSkyBottom = 0.30, kSkyLeft = 0.10, kSkyRight = 0.90;
// The shape of the window the band was measured on.
constexpr double kLookAspect = 16.0 / 9.0;
constexpr double kLeastSkyShare = 0.9;

bool isSky(const Rgb& p) { return p.b >= 20 && p.b <= 200 && p.b >= p.g && p.b * 3 >= p.r * 4; }

// The crosshair is drawn in player 0's colour, a light red (255, 51, 51 where it is opaque),
// symmetric about its tip; its pixels are looked for within kCrosshairReach pixels of where
// the pointer's tip should be, and the middle of the box they fill must lie within
// kCrosshairSlack pixels of it.
constexpr int kCrosshairReach = 48;
constexpr double kCrosshairSlack = 1.5;
constexpr int kLeastCrosshairPixels = 20;

bool isCrosshair(const Rgb& p) { return p.r >= 200 && p.g <= 100 && p.b <= 100; }

std::string describe(const PixelBox& box) {
    return "rows " + std::to_string(box.top) + " to " + std::to_string(box.bottom) + ", columns " +
           std::to_string(box.left) + " to " + std::to_string(box.right);
}

}  // namespace

PixelBox viewBox(int width, int height) {
    Tolm::screenAspect = static_cast<float>(width) / static_cast<float>(height);
    const Tolm::Rect view = Tolm::canvasToScreen({0.0f, 0.0f, 1.0f, 1.0f}, Tolm::kUiScale);
    // Screen space spans the window: x over [-aspect, aspect], y over [-1, 1].
    const auto column = [&](float x) {
        return static_cast<int>(std::lround((x + Tolm::screenAspect) / (2.0f * Tolm::screenAspect) * width));
    };
    const auto row = [&](float y) { return static_cast<int>(std::lround((y + 1.0f) / 2.0f * height)); };
    return {column(view.x), row(view.y), column(view.x + view.width), row(view.y + view.height)};
}

std::string checkNotBlack(const Picture& picture) {
    const PixelBox view = viewBox(picture.width, picture.height);
    size_t dark = 0;
    for (int y = view.top; y < view.bottom; ++y)
        for (int x = view.left; x < view.right; ++x) {
            const Rgb p = pixelAt(picture, x, y);
            if (std::max({p.r, p.g, p.b}) <= kDarkLevel) ++dark;
        }
    const double share =
        static_cast<double>(dark) / (static_cast<double>(view.right - view.left) * (view.bottom - view.top));
    if (share > kMostDarkShare)
        return percent(share) + " of the view (" + describe(view) + ") is black (at most " + percent(kMostDarkShare) +
               " may be)";
    return "";
}

std::string checkYard(const Picture& picture) {
    const PixelBox view = viewBox(picture.width, picture.height);
    const double lookHeight = picture.width / kLookAspect;
    const double lookTop = (view.top + view.bottom) / 2.0 - lookHeight / 2.0;
    const PixelBox band{static_cast<int>(kSkyLeft * picture.width),
                        std::max(view.top, static_cast<int>(std::lround(lookTop + kSkyTop * lookHeight))),
                        static_cast<int>(kSkyRight * picture.width),
                        std::min(view.bottom, static_cast<int>(std::lround(lookTop + kSkyBottom * lookHeight)))};
    if (band.bottom <= band.top) return "no yard: the window shows none of the sky's band";
    size_t sky = 0;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x)
            if (isSky(pixelAt(picture, x, y))) ++sky;
    const double share =
        static_cast<double>(sky) / (static_cast<double>(band.right - band.left) * (band.bottom - band.top));
    if (share < kLeastSkyShare)
        return "no yard: " + percent(share) + " of the sky's band (" + describe(band) + ") is the sky's blue (at least " +
               percent(kLeastSkyShare) + " must be)";
    return "";
}

std::string checkCrosshair(const Picture& picture, float pointerX, float pointerY) {
    const float aspect = static_cast<float>(picture.width) / static_cast<float>(picture.height);
    // Screen space to the window's pixels, the tip as a point between pixels.
    const double tipX = (pointerX + aspect) / (2.0 * aspect) * picture.width;
    const double tipY = (pointerY + 1.0) / 2.0 * picture.height;
    int left = picture.width, right = -1, top = picture.height, bottom = -1, count = 0;
    const int fromY = std::max(0, static_cast<int>(tipY) - kCrosshairReach);
    const int toY = std::min(picture.height, static_cast<int>(tipY) + kCrosshairReach);
    const int fromX = std::max(0, static_cast<int>(tipX) - kCrosshairReach);
    const int toX = std::min(picture.width, static_cast<int>(tipX) + kCrosshairReach);
    for (int y = fromY; y < toY; ++y)
        for (int x = fromX; x < toX; ++x)
            if (isCrosshair(pixelAt(picture, x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                ++count;
            }
    char where[96];
    std::snprintf(where, sizeof where, "%.1f, %.1f", tipX, tipY);
    if (count < kLeastCrosshairPixels) return std::string("no crosshair drawn about the pointer's tip at ") + where;
    const double middleX = (left + right + 1) / 2.0, middleY = (top + bottom + 1) / 2.0;
    if (std::fabs(middleX - tipX) > kCrosshairSlack || std::fabs(middleY - tipY) > kCrosshairSlack) {
        char drawn[64];
        std::snprintf(drawn, sizeof drawn, "%.1f, %.1f", middleX, middleY);
        return std::string("the crosshair's tip is drawn at ") + drawn + ", the pointer's is at " + where;
    }
    return "";
}

}  // namespace XRoad
