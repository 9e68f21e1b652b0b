/*
 * Steps and draws the three kinds of menu animator on one shared ease. update() moves the progress
 * and lets the element handle its tick at alpha 1; draw() turns the progress into an alpha or an
 * offset. Both put the alpha back to 0, so a layout that updates or draws all its elements neither
 * shows nor doubles an animated one.
 */
#include "game/menus/MenuAnimators.h"

#include <cmath>

#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kButtonPower = 4.0f;

// Moves the progress one tick towards the direction, within 0..1.
void stepProgress(int direction, float& progress) {
    if (direction == 1) progress = std::fmin(progress + kStep, 1.0f);
    if (direction == -1) progress = std::fmax(progress - kStep, 0.0f);
}

}  // namespace

namespace {

// base^p rounded to float. For the curves' powers 3 and 4 the product in double is what a
// double pow gives, and much cheaper than a float pow.
float power(float base, float p) {
    const double b = base;
    if (p == 3.0f) return static_cast<float>(b * b * b);
    if (p == 4.0f) return static_cast<float>((b * b) * (b * b));
    return std::pow(base, p);
}

}  // namespace

float easeInOut(float t, float p) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // The halves mirror each other and meet at 0.5. With power 3, t 0.25 gives 2^0.125, about
    // 1.091, and so 0.045; t 0.75 gives 0.955.
    if (t < 0.5f) {
        const float inner = power(2.0f * t, p);
        const float outer = std::exp2(inner);
        return (outer - 1.0f) / 2.0f;
    }
    const float inner = power(2.0f - 2.0f * t, p);
    const float outer = std::exp2(inner);
    return 1.0f - (outer - 1.0f) / 2.0f;
}

FadeAnimator::FadeAnimator(guiCanvas* target) : canvas(target) {
    if (canvas != nullptr) canvas->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
}

void FadeAnimator::update() {
    const bool atEnd = (direction == 1 && progress >= 1.0f) || (direction == -1 && progress <= 0.0f);
    if (!atEnd) stepProgress(direction, progress);
    if (canvas == nullptr) return;
    // Updated at full alpha however far the fade has come.
    canvas->setAlphaAndOffset(1.0f, ElementGUI::kKeepOffset, 0.0f);
    canvas->update();
    canvas->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
}

void FadeAnimator::draw() {
    if (canvas == nullptr) return;
    canvas->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
    if (progress <= 0.0f) return;
    canvas->setAlphaAndOffset(progress, ElementGUI::kKeepOffset, 0.0f);
    canvas->draw();
    canvas->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
}

void StaggerAnimator::update() {
    stepProgress(direction, progress);
    if (button == nullptr) return;
    button->setAlphaAndOffset(1.0f, ElementGUI::kKeepOffset, 0.0f);
    button->update();
    button->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
}

void StaggerAnimator::draw() {
    if (button == nullptr || progress == 0.0f) return;
    // Each index is a head start of 0.1. Index 5 reaches t 1 at progress 0.5, after 30 ticks,
    // while index 0 needs all 60. At t 0.5 the offset is -4.2 and from t 1 on it is 0.
    const float t = (static_cast<float>(index) * 0.1f + progress) * 0.5f + 0.5f;
    const float x = (easeInOut(t, kButtonPower) - 0.5f) * 8.4f - 4.2f;
    button->setAlphaAndOffset(1.0f, x, 0.0f);
    button->draw();
    button->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
}

void SlideAnimator::update(bool inputAllowed, bool frameArrived) {
    // Steps before the checks, so a disabled button keeps pace and appears at the right point when
    // enabled again.
    stepProgress(direction, progress);
    if (!enabled || button == nullptr) return;
    button->setAlphaAndOffset(1.0f, ElementGUI::kKeepOffset, 0.0f);
    if (inputAllowed && frameArrived) button->update();
    button->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
}

void SlideAnimator::draw() {
    if (!enabled || button == nullptr || progress == 0.0f) return;
    float x = 0.0f;
    // Going out, progress 1 gives 0 and progress 0 gives -2. Coming in, on the next line, progress
    // 0 gives +2 and progress 1 gives 0. Both rest at 0, so turning round at full progress makes
    // no jump.
    if (direction == -1) x = (easeInOut(progress * 0.5f + 0.5f, kButtonPower) - 0.5f) * 4.0f - 2.0f;
    if (direction == 1) x = (easeInOut((1.0f - progress) * 0.5f, kButtonPower) - 0.5f) * 4.0f + 2.0f;
    button->setAlphaAndOffset(progress, x, 0.0f);
    button->draw();
    button->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
}
