#pragma once
// What the road's pictures of the game window must show, read from their pixels: a view that
// is not nearly all black, and in the level the yard's sky and a crosshair whose tip stands
// where the game says player 0's pointer is. The view is read where the game places it in a
// window of any shape. Each check returns what is wrong, or an empty string.
#include <string>
#include <vector>

namespace XRoad {

// A picture of the game window: RGB, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// Pixels of a picture: columns left to right - 1, rows top to bottom - 1.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Where a window of that size shows the game's view: the 16:9 canvas its screens are laid out
// on, fitted inside the window as the game fits it. On a narrower window the view is as wide
// as the window and a level covers the rest with black bands above and below; on a wider one
// it is as high as the window.
PixelBox viewBox(int width, int height);

// Fails when more than kMostDarkShare of the view's pixels have no channel above kDarkLevel.
std::string checkNotBlack(const Picture& picture);
// Fails unless the yard's sky fills most of the band above its wall (see the .cpp).
std::string checkYard(const Picture& picture);
// Fails unless the crosshair, drawn in player 0's colour about its tip, is centred on the
// pointer's place (screen space: x in [-aspect, aspect], y in [-1, 1] growing downward).
std::string checkCrosshair(const Picture& picture, float pointerX, float pointerY);

}  // namespace XRoad
