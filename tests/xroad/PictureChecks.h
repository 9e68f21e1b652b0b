#pragma once
// What the road's pictures of the game window must show, read from their pixels: a picture
// that is not nearly all black, and in the level the yard's sky and a crosshair whose tip
// stands where the game says player 0's pointer is. Each check returns what is wrong, or an
// empty string.
#include <string>
#include <vector>

namespace XRoad {

// A picture of the game window: RGB, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// Fails when more than kMostDarkShare of the pixels have no channel above kDarkLevel.
std::string checkNotBlack(const Picture& picture);
// Fails unless the yard's sky fills most of the band above its wall (see the .cpp).
std::string checkYard(const Picture& picture);
// Fails unless the crosshair, drawn in player 0's colour about its tip, is centred on the
// pointer's place (screen space: x in [-aspect, aspect], y in [-1, 1] growing downward).
std::string checkCrosshair(const Picture& picture, float pointerX, float pointerY);

}  // namespace XRoad
