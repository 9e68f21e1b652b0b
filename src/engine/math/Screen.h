#pragma once
// Mapping between the world, the screen and the canvas space of 2D layouts.
//
// Screen space is [-a, a] x [-1, 1] over the window, a = screenAspect, y growing downward.
// Canvas space is 0..1 on both axes of a layout with its own aspect, y growing downward.
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"

namespace Tolm {

// A rectangle: position and size (the size may be negative for a mirrored rectangle).
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Width over height of the main render view; set by the shell at start-up, read on the main
// thread. Starts as the first render view's 1280 x 720.
extern float screenAspect;

// A canvas rectangle of a layout with the given aspect, fitted inside the screen: a canvas
// narrower than the screen fills its height (centred), a wider one fills its width.
Rect canvasToScreen(const Rect& rect, float canvasAspect);
// Where a world point appears on the screen for a layout of the given canvas aspect, through
// the camera's view and projection. Points behind the camera are not treated specially.
Vec2 worldToScreen(const Vec3& point, float canvasAspect, const Matrix34& view, const Matrix44& projection);
// The unit direction from the eye through the screen point, unprojected through the camera's
// view and projection (both inverted with inverseCofactor).
Vec3 screenToWorldDirection(float screenX, float screenY, const Vec3& eye, const Matrix34& view,
                            const Matrix44& projection);

// For an image of the rectangle's width w and height h placed at the top-left of the smallest
// power-of-two square texture of side n >= max(w, h): the texture rectangle
// (0, 1 - h/n, w/n, h/n).
Rect uvRectInPow2Texture(const Rect& rect);
// The rectangle mirrored about the vertical line x = axis: x' = 2 axis - x, width negated.
// With keepPositive the result is turned back into the same area with a positive width.
Rect mirrorRectX(const Rect& rect, float axis, bool keepPositive);

}  // namespace Tolm
