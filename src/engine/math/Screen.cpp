/*
 * Converts between canvas fractions, screen units and world space, and works out texture and
 * mirrored rectangles. Screen units run from -1 to 1 down the height and from -screenAspect to
 * screenAspect across the width. The conversions read the shared screenAspect at each call, so
 * results kept from before a change to it no longer match.
 */
#include "engine/math/Screen.h"

#include <algorithm>

namespace Tolm {

float screenAspect = 1280.0f / 720.0f;

Rect canvasToScreen(const Rect& r, float canvasAspect) {
    // A canvas narrower than the screen fills the height and is centred across: a 4:3 one spans x
    // from -1.333 to 1.333. Otherwise it fills the width and its height shrinks by screenAspect /
    // canvasAspect.
    if (canvasAspect < screenAspect) {
        return {canvasAspect * (2.0f * r.x - 1.0f), 2.0f * r.y - 1.0f, 2.0f * canvasAspect * r.width, 2.0f * r.height};
    }
    return {screenAspect * (2.0f * r.x - 1.0f), screenAspect * (2.0f * r.y - 1.0f) / canvasAspect,
            2.0f * screenAspect * r.width, 2.0f * screenAspect * r.height / canvasAspect};
}

Vec2 worldToScreen(const Vec3& point, float canvasAspect, const Matrix34& view, const Matrix44& projection) {
    const Vec4 clip = projection.transform(view.transform({point.x, point.y, point.z, 1.0f}));
    // Clip coordinates go from -1..1 to 0..1, with y flipped because clip y points up while canvas
    // y grows downward.
    const Rect canvas{clip.x / clip.w * 0.5f + 0.5f, 1.0f - (clip.y / clip.w * 0.5f + 0.5f), 0.0f, 0.0f};
    const Rect screen = canvasToScreen(canvas, canvasAspect);
    return {screen.x, screen.y};
}

Vec3 screenToWorldDirection(float screenX, float screenY, const Vec3& eye, const Matrix34& view,
                            const Matrix44& projection) {
    Matrix44 inverseProjection, inverseView;
    inverseCofactor(projection, inverseProjection);
    inverseCofactor(Matrix44(view), inverseView);
    // Clip depth 0 picks one point between the near and far planes; any other depth there would
    // give the same direction, provided eye is the view's camera position. The division by w below
    // also cancels a common factor left by inverseCofactor.
    const Vec4 world = inverseView.transform(inverseProjection.transform({screenX / screenAspect, -screenY, 0.0f, 1.0f}));
    Vec3 direction = Vec3{world.x / world.w, world.y / world.w, world.z / world.w} - eye;
    direction.normalize();
    return direction;
}

Rect uvRectInPow2Texture(const Rect& rect) {
    const float largest = std::max(rect.width, rect.height);
    // The side covers the whole size, fraction included, so the picture's right and bottom edges
    // stay inside the texture. It stops at 2^30, far beyond any texture, so that absurd sizes
    // cannot loop forever; NaN leaves it at 1.
    float side = 1.0f;
    while (side < largest && side < 1073741824.0f) side *= 2.0f;
    // Only the size of rect is used. For 300 x 200 the side is 512, giving y = 0.609375, width
    // 0.5859375 and height 0.390625.
    return {0.0f, 1.0f - rect.height / side, rect.width / side, rect.height / side};
}

Rect mirrorRectX(const Rect& rect, float axis, bool keepPositive) {
    Rect out{2.0f * axis - rect.x, rect.y, -rect.width, rect.height};
    if (keepPositive) {
        // A rect at x = 2 of width 3 mirrored about 10 starts as x = 18, width -3; here it becomes
        // x = 15, width 3, covering the same span.
        out.x += out.width;
        out.width = -out.width;
    }
    return out;
}

}  // namespace Tolm
