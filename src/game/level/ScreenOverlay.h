#pragma once
// The level's full-screen overlays drawn only where they can change the picture: a vignette
// without its clear middle, and images not drawn at all when they lie wholly off the screen.
#include "engine/math/Screen.h"
#include "engine/math/Vector.h"

namespace Tolm {
class Image;
}

namespace Level {

class LevelPainter;

// The picture's largest fully transparent rectangle grown out from its centre (texels all of
// alpha 0), less one texel on each side for the filter's reach: a screen pixel whose sample
// falls inside reads only clear texels. In picture units (0..1); empty when the centre is not
// clear.
Tolm::Rect clearMiddle(Tolm::Image& image);

// True when the screen rectangle (screen space, [-aspect, aspect] x [-1, 1]) covers no part of
// the screen.
bool offScreen(const Tolm::Rect& rect, float aspect);

// Draws a picture stretched over a screen rectangle as the ring of up to four rectangles around
// its clear middle: every drawn pixel sees the same texture coordinates as it would in the
// whole quad, and the pixels left out would have blended a transparent texel.
class VignetteRing {
public:
    void draw(LevelPainter& painter, Tolm::Image* image, const Tolm::Rect& screen, const Tolm::Vec4& colour, int flags);

private:
    Tolm::Image* measured_ = nullptr;
    Tolm::Rect clear_;
};

}  // namespace Level
