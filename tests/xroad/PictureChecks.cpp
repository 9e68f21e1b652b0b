#include "PictureChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// The yard's sky above its wall, as the level's first look shows it: in a band of the window
// from 15% to 30% of its height down and from 10% to 90% of its width across (the wall's top
// lies lower, at 36% to 40% of the window, in a letterboxed view as in a full one), at least
// kLeastSkyShare of the pixels are the sky's dark blue: blue of 20 to 200, above the green
// and more than a third above the red (the sky seen runs from 21, 28, 37 to 25, 49, 87).
constexpr double kSkyTop = 0.15, kSkyBottom = 0.30, kSkyLeft = 0.10, kSkyRight = 0.90;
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

}  // namespace

std::string checkNotBlack(const Picture& picture) {
    size_t dark = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgb p = pixelAt(picture, x, y);
            if (std::max({p.r, p.g, p.b}) <= kDarkLevel) ++dark;
        }
    const double share = static_cast<double>(dark) / (static_cast<double>(picture.width) * picture.height);
    if (share > kMostDarkShare)
        return percent(share) + " of the picture is black (at most " + percent(kMostDarkShare) + " may be)";
    return "";
}


std::string checkYard(const Picture& picture) {
    const int top = static_cast<int>(kSkyTop * picture.height), bottom = static_cast<int>(kSkyBottom * picture.height);
    const int left = static_cast<int>(kSkyLeft * picture.width), right = static_cast<int>(kSkyRight * picture.width);
    size_t sky = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (isSky(pixelAt(picture, x, y))) ++sky;
    const double share = static_cast<double>(sky) / (static_cast<double>(right - left) * (bottom - top));
    if (share < kLeastSkyShare)
        return "no yard: " + percent(share) + " of the sky's band (rows " + std::to_string(top) + " to " +
               std::to_string(bottom) + ", columns " + std::to_string(left) + " to " + std::to_string(right) +
               ") is the sky's blue (at least " + percent(kLeastSkyShare) + " must be)";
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
