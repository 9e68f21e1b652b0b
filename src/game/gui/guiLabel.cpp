/*
 * Fades a text and draws it with one of two font sources, chosen by the constructor used. show and
 * hide set up the fade through startFade, update steps alpha, and draw combines alpha, multiplier,
 * colour and offset without changing the stored rectangle.
 */
#include "game/gui/guiLabel.h"

#include <utility>

namespace {
// Unwrapped text gets a box this wide, centred on the label's own.
constexpr float kUnwrappedWidth = 2.0f;
}  // namespace

guiLabel::guiLabel(const Tolm::Rect& rect, Tolm::WStringView fontName)
    : fontName_(&Tolm::internedFontName(fontName)), rect_(rect) {}

const Tolm::WString& guiLabel::unsetText() {
    static const Tolm::WString placeholder = u"!_setText";
    return placeholder;
}

// fontName_ gets a valid target here too, because fontName() dereferences it whichever constructor
// ran; draw goes by the flag.
guiLabel::guiLabel(const Tolm::Rect& rect, const Tolm::FontRecord& font)
    : fontName_(&Tolm::internedFontName({})), rect_(rect), font_(font), hasFontRecord_(true) {}

void guiLabel::update() {
    if (fadeState == kFadingIn) {
        alpha += fadeStep;
        // With a step of 0.5 from 0, alpha becomes 0.5, then 1.0; the third update clamps 1.5 and
        // settles the state.
        if (alpha > 1.0f) {
            alpha = 1.0f;
            fadeState = kShown;
        }
    } else if (fadeState == kFadingOut) {
        alpha -= fadeStep;
        if (alpha < 0.0f) {
            alpha = 0.0f;
            fadeState = kHidden;
        }
    }
}

void guiLabel::draw() {
    Tolm::Rect box{rect_.x + dx_, rect_.y + dy_, rect_.width, rect_.height};
    if (!wrap_) {
        // A box at x 0.3 with width 0.4 moves left by 0.8 to -0.5 and then spans to 1.5, so its
        // centre stays at 0.5.
        box.x -= (kUnwrappedWidth - box.width) / 2.0f;
        box.width = kUnwrappedWidth;
    }
    const float drawnAlpha = alphaMultiplier * alpha;
    if (hasFontRecord_)
        Tolm::drawText(text(), font_, box, hAlign_, vAlign_ != 0, drawnAlpha, 0, r_, g_, b_);
    else
        Tolm::drawTextByFontName(text(), *fontName_, box, hAlign_, vAlign_ != 0, drawnAlpha, 0, r_, g_, b_);
}

void guiLabel::reset() {
    alpha = 0.0f;
    dx_ = dy_ = 0.0f;
    r_ = g_ = b_ = 1.0f;
}

void guiLabel::show(int ms) { startFade(true, ms, fadeState, alpha, fadeStep); }

void guiLabel::hide(int ms) { startFade(false, ms, fadeState, alpha, fadeStep); }

void guiLabel::setColour(float r, float g, float b) {
    r_ = r;
    g_ = g;
    b_ = b;
}

void guiLabel::setAlphaAndOffset(float alphaMultiplierValue, float dx, float dy) {
    alphaMultiplier = alphaMultiplierValue;
    // The sentinel is looked for in dx alone, and dy is then ignored as well.
    if (dx != ElementGUI::kKeepOffset) setOffset(dx, dy);
}

void guiLabel::setOffset(float dx, float dy) {
    dx_ = dx;
    dy_ = dy;
}

void guiLabel::setText(const Tolm::WString& text, int hAlign, int vAlign, bool wrap) {
    text_ = text;
    textSet_ = true;
    hAlign_ = hAlign;
    vAlign_ = vAlign;
    wrap_ = wrap;
}
