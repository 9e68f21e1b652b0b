/*
 * Runs one notice through fade-in, countdown, end test and fade-out. show() fills it from a
 * description, update() moves visibility and countdown once a tick, and draw() turns visibility
 * into opacity and size. It is free again only when active is 0 and visibility has fallen to 0,
 * which callers test before the next show().
 */
#include "game/state/NotificationBubble.h"

#include <cmath>
#include <numbers>

#include "draw2d/Image.h"
#include "game/shell/EndTest.h"
#include "game/shell/Fonts.h"

namespace {
// Alpha blending, as every GUI image is drawn. The notice's own "-1" would carry the render
// queue's material bit and have its texture taken for a material.
constexpr int kIconBlend = 1;
}  // namespace

void NotificationBubble::reset() {
    image = nullptr;
    iconRect = {};
    text.clear();
    fontName = u"WhiteButton";
    textRect = {};
    alignment = 0;
    pulse = 1;
    pulseAmplitude = 0.025f;
    pulsePhase = 0.0f;
    endTest = nullptr;
    visibility = 0.0f;
    active = 0;
    countdownMs = 0;
}

void NotificationBubble::show(const NotificationDesc& desc) {
    // Also sets visibility and pulse phase to 0, so a notice still on show would vanish and start
    // anew.
    reset();
    textRect = desc.textRect;
    text = desc.text;
    fontName = desc.fontName;
    alignment = desc.alignment;
    image = desc.image;
    iconRect = desc.iconRect;
    countdownMs = desc.countdownMs;
    endTest = desc.endTest;
    pulse = desc.pulse;
    active = 1;
}

void NotificationBubble::update() {
    if (active != 0) {
        // The countdown stands still until the fade-in is complete.
        if (visibility < 1.0f) {
            visibility += 0.01f;
            return;
        }
        if (countdownMs != -1) {
            // A countdown of 1000 lasts 100 ticks: at 10 it turns to -1, and from the next tick
            // the end test decides.
            countdownMs = countdownMs <= 10 ? -1 : countdownMs - 10;
        } else if (endTest != nullptr && endTest->test()) {
            // The phase moves only here, so the icon keeps its full size during the countdown and
            // pulses while the end test holds.
            if (pulse != 0) pulsePhase += 0.03f;
        } else {
            active = 0;
        }
    }
    // Reached in the same tick that clears active, so the fade-out starts without a pause.
    if (active == 0 && visibility > 0.0f) visibility -= 0.01f;
}

void NotificationBubble::draw() {
    if (visibility <= 0.0f) return;
    // Full opacity is reached at half visibility: 0.25 gives 0.5, and 0.5 or more gives 1.
    const float a = visibility < 0.5f ? 2.0f * visibility : 1.0f;
    const float s = pulse != 0 ? std::sin(a * std::numbers::pi_v<float> / 2.0f) : a;
    if (image != nullptr) {
        Tolm::ImageRect r{iconRect.x + (1.0f - s) * iconRect.width / 2.0f,
                          iconRect.y + (1.0f - s) * iconRect.height / 2.0f, s * iconRect.width, s * iconRect.height};
        if (pulse != 0) {
            // Swings between 1 and 1 minus twice the amplitude: with 0.025, from 1 down to 0.95.
            const float m = std::cos(pulsePhase) * pulseAmplitude + (1.0f - pulseAmplitude);
            const float oldWidth = r.width;
            const float oldHeight = r.height;
            r.width *= m;
            r.height *= m;
            r.x += (1.0f - m) * (m * oldWidth) / 2.0f;
            r.y += (1.0f - m) * (m * oldHeight) / 2.0f;
        }
        image->drawInRect(r, a, kIconBlend);
    }
    Tolm::drawTextByFontName(text, fontName, textRect, alignment, true, a, 0, 1.0f, 1.0f, 1.0f);
}
