#include "game/menus/Fade.h"

#include "draw2d/Image.h"
#include "engine/math/Screen.h"

namespace {
constexpr int kTickMs = 10;
}

Fade::Fade() { name = "Fade"; }

Tolm::WString Fade::fadeIn(Modul* parentScreen, bool updateParentScreen, int durationMs) {
    direction = 0;
    duration = durationMs;
    return run(parentScreen, true, updateParentScreen);
}

Tolm::WString Fade::fadeOut(Modul* parentScreen, bool updateParentScreen, int durationMs) {
    direction = 1;
    duration = durationMs;
    return run(parentScreen, true, updateParentScreen);
}

void Fade::loadResources() { blackImage = loadImage("data/black.png", false); }

void Fade::start() { alpha = direction == 1 ? 0.0f : 1.0f; }

void Fade::update() {
    const int steps = duration / kTickMs;
    // Fewer than one step (under 10 ms, or a negative duration) would divide by zero or move
    // away from the end for ever: such a fade ends at once.
    if (steps <= 0) {
        alpha = direction == 1 ? 1.0f : 0.0f;
        finish(u"");
        return;
    }
    const float step = 1.0f / static_cast<float>(steps);
    if (direction == 1) {
        alpha = alpha + step;
        if (alpha > 1.0f) {
            alpha = 1.0f;
            finish(u"");
        }
    } else {
        alpha = alpha - step;
        if (alpha < 0.0f) {
            alpha = 0.0f;
            finish(u"");
        }
    }
}

void Fade::render() {
    if (blackImage == nullptr) return;
    const float a = Tolm::screenAspect;
    blackImage->drawRect(-a, -1.0f, 2.0f * a, 2.0f, 1.0f, 1.0f, 1.0f, alpha, 0.0f, nullptr, 1);
}
