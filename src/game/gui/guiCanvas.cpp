/*
 * Draws one image in a rectangle whose opacity follows a fade. show and hide pass the fade state,
 * alpha and step to startFade; update then moves alpha by one step a call until it reaches 1 or 0
 * and settles the state. draw multiplies that alpha by a separate multiplier, so a caller can dim
 * the picture without disturbing its fade.
 */
#include "game/gui/guiCanvas.h"

#include <utility>

#include "draw2d/Image.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"

guiCanvas::guiCanvas(std::string imagePath, const Tolm::Rect& rect)
    : baseX_(rect.x), baseY_(rect.y), imagePath_(std::move(imagePath)), rect_(rect) {}

void guiCanvas::update() {
    if (fadeState == kFadingIn) {
        // A step of zero or less finishes the fade at once. With a step of 0.25 from alpha 0, the
        // fourth update reaches 1 and settles on shown.
        alpha = fadeStep > 0.0f ? alpha + fadeStep : 1.0f;
        if (alpha >= 1.0f) {
            alpha = 1.0f;
            fadeState = kShown;
        }
    } else if (fadeState == kFadingOut) {
        alpha = fadeStep > 0.0f ? alpha - fadeStep : 0.0f;
        if (alpha <= 0.0f) {
            alpha = 0.0f;
            fadeState = kHidden;
        }
    }
}

void guiCanvas::draw() {
    if (alphaMultiplier < 0.001f || image_ == nullptr) return;
    // Pairs of u and v, clockwise from the top left corner.
    const float uvs[8] = {texLeft_, texTop_, texRight_, texTop_, texRight_, texBottom_, texLeft_, texBottom_};
    image_->drawRect(rect_.x, rect_.y, rect_.width, rect_.height, 1.0f, 1.0f, 1.0f, alpha * alphaMultiplier, 0.0f,
                     uvs, drawFlag);
}

void guiCanvas::reset() {
    fadeState = kHidden;
    alpha = 0.0f;
}

int guiCanvas::loadResources(Modul* owner) {
    if (imagePath_.empty()) return 0;
    image_ = owner->loadImage(imagePath_, false);
    // A request just made is seldom ready: one check, not one per side.
    return image_ != nullptr && image_->isReady() ? image_->width() * image_->height() * 4 : 0;
}

void guiCanvas::show(int ms) { startFade(true, ms, fadeState, alpha, fadeStep); }

void guiCanvas::hide(int ms) { startFade(false, ms, fadeState, alpha, fadeStep); }

bool guiCanvas::isPointerOver() const { return isPointerInRect(0, image_, rect_, nullptr, 0.0f); }

// Moves nothing by itself: the rectangle follows at the next setOffset.
void guiCanvas::setBasePosition(float x, float y) {
    baseX_ = x;
    baseY_ = y;
}

// Counts from the base, so repeated calls do not add up: base 0.2 with offset 0.1 gives 0.3 each
// time.
void guiCanvas::setOffset(float dx, float dy) {
    rect_.x = baseX_ + dx;
    rect_.y = baseY_ + dy;
}

void guiCanvas::setAlphaAndOffset(float alphaMultiplierValue, float dx, float dy) {
    alphaMultiplier = alphaMultiplierValue;
    if (dx != ElementGUI::kKeepOffset) setOffset(dx, dy);
}

void guiCanvas::setTexCoords(float left, float top, float right, float bottom) {
    texLeft_ = left;
    texTop_ = top;
    texRight_ = right;
    texBottom_ = bottom;
}
