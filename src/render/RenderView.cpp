/*
 * Fits a picture of limited aspect into a window and converts positions between the window and
 * that fitted area. fitSize applies the aspect limits, letterbox centres the result in the window,
 * and renderSize and both conversions build on letterbox, so they agree on the same box. The box
 * is computed anew from the window's description on each call, so a resize needs no notification
 * here.
 */
#include "render/RenderView.h"

#include <cmath>

#include "engine/core/StaticOrder.h"
#include "render/RenderWindow.h"

namespace Tolm {

TOLM_STATIC_ORDER(kRenderViews) RenderView renderViews[2];
namespace {
TOLM_STATIC_ORDER(kRenderViews) StaticNote viewsNote("render views");
}  // namespace

namespace {
// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
int roundHalfUp(float value) { return static_cast<int>(std::floor(value + 0.5f)); }
}  // namespace

// Only records the requested size; letterbox and the conversions take theirs from the window's
// description.
void RenderView::setSize(int newWidth, int newHeight) {
    width = newWidth;
    height = newHeight;
}

// With limits 1.5 to 2 and square pixels, 1000 x 1000 is too narrow and becomes 1000 x 667, or
// 1500 x 1000 with axis 'x'. 3000 x 1000 is too wide and becomes 2000 x 1000, or 3000 x 1500 with
// axis 'y'.
void RenderView::fitSize(int& w, int& h, float pixelAspect, char axis) const {
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    // Dividing the limits by the pixel aspect equals multiplying the size's aspect by it: with a
    // pixel aspect of 2, limits of 1.5 and 2 become 0.75 and 1.
    const float lowest = minimumAspect / pixelAspect;
    const float highest = maximumAspect / pixelAspect;
    if (lowest > aspect) {
        if (axis == 'x') {
            w = roundHalfUp(static_cast<float>(h) * lowest);
        } else {
            h = roundHalfUp(static_cast<float>(w) / lowest);
        }
    }
    // The aspect is deliberately not recomputed after the first correction.
    if (aspect > highest) {
        if (axis == 'y') {
            h = roundHalfUp(static_cast<float>(w) / highest);
        } else {
            w = roundHalfUp(highest * static_cast<float>(h));
        }
    }
}

void RenderView::letterbox(int& offsetX, int& offsetY, int& w, int& h, float& pixelAspect) const {
    if (window_ == nullptr) {
        offsetX = offsetY = 0;
        w = h = 1;
        pixelAspect = 1.0f;
        return;
    }
    const Tolm_render::RenderWindowDesc& desc = window_->getDesc();
    w = desc.width;
    h = desc.height;
    pixelAspect = desc.scale;
    fitSize(w, h, pixelAspect, 0);
    // Half of what is left over goes to each side: a 2000-wide box in a 3000-wide window starts at
    // 500. An odd remainder leaves the extra pixel on the right or at the bottom.
    offsetX = (desc.width - w) / 2;
    offsetY = (desc.height - h) / 2;
}

void RenderView::renderSize(int& w, int& h) const {
    if (window_ == nullptr) {
        w = h = 1;
        return;
    }
    int offsetX, offsetY;
    float pixelAspect;
    letterbox(offsetX, offsetY, w, h, pixelAspect);
    // The cast drops the fraction: 801 at a pixel aspect of 0.5 gives 400.
    w = static_cast<int>(static_cast<float>(w) * pixelAspect);
}

// Goes from view coordinates to window pixels, then to a fraction of the box, then back to view
// coordinates. For a 1000 x 500 box in a 1000 x 1000 window, y = 0.5 is pixel 750, or 500 below
// the box's top, and becomes 1, its bottom edge. Positions in the bars fall outside -1 to 1.
// Without a window the position comes back unchanged.
void RenderView::windowToView(float x, float y, float& outX, float& outY) const {
    int offsetX, offsetY, boxWidth, boxHeight;
    float pixelAspect;
    letterbox(offsetX, offsetY, boxWidth, boxHeight, pixelAspect);
    float windowWidth = static_cast<float>(boxWidth), windowHeight = static_cast<float>(boxHeight);
    if (window_ != nullptr) {
        windowWidth = static_cast<float>(window_->getDesc().width);
        windowHeight = static_cast<float>(window_->getDesc().height);
    }
    const float windowAspect = windowWidth / windowHeight * pixelAspect;
    const float px = windowWidth * (x / windowAspect * 0.5f + 0.5f) - static_cast<float>(offsetX);
    const float py = windowHeight * (y * 0.5f + 0.5f) - static_cast<float>(offsetY);
    const float u = px / static_cast<float>(boxWidth);
    const float v = py / static_cast<float>(boxHeight);
    outX = (2.0f * u - 1.0f) * (static_cast<float>(boxWidth) / static_cast<float>(boxHeight) * pixelAspect);
    outY = 2.0f * v - 1.0f;
}

void RenderView::pixelToView(int x, int y, float& outX, float& outY, bool letterboxed) const {
    if (letterboxed) {
        int offsetX, offsetY, boxWidth, boxHeight;
        float pixelAspect;
        letterbox(offsetX, offsetY, boxWidth, boxHeight, pixelAspect);
        // The offset is in window pixels, so it must come off before scaling. With a 2000 x 1000
        // box at offset 500 and square pixels, pixel 1500 becomes 1000 and ends up as view x 0,
        // the centre.
        x = static_cast<int>(static_cast<float>(x - offsetX) * pixelAspect);
        y -= offsetY;
    }
    int renderWidth, renderHeight;
    renderSize(renderWidth, renderHeight);
    const float rw = static_cast<float>(renderWidth), rh = static_cast<float>(renderHeight);
    outX = (2.0f * static_cast<float>(x) / rw - 1.0f) * rw / rh;
    outY = 2.0f * static_cast<float>(y) / rh - 1.0f;
}

// Gives 0 as long as view 0 has no window.
int mainWindowFormat() {
    Tolm_render::RenderWindow* window = renderViews[0].window();
    return window != nullptr ? window->getDesc().format : 0;
}

}  // namespace Tolm
