/*
 * Reveals a text one step at a time, then fades it out. Each update adds the elapsed milliseconds
 * to two counters, one pacing the letters and one timing the fade, and draw shows the revealed
 * part at the current alpha. Nothing advances until setActive turns it on, and reset turns it off
 * again.
 */
#include "game/gui/TypewriterText.h"

#include <algorithm>
#include <cstdint>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "engine/math/Random.h"
#include "game/shell/Fonts.h"

namespace {
constexpr float kFadeMs = 1650.0f;
}

void TypewriterText::setText(const Tolm::WString& text, float x, float y, float w, float h) {
    text_ = text;
    rect_ = {x, y, w, h};
}

void TypewriterText::setTiming(int intervalMs, int fadeDelayMs) {
    // Both come from the level script. A negative interval reveals a letter every step, as 0
    // does; held at 0, the accumulator never takes it away.
    interval_ = std::max(intervalMs, 0);
    fadeDelay_ = fadeDelayMs;
}

void TypewriterText::reset() {
    alpha_ = 1.0f;
    revealed_ = elapsed_ = accumulator_ = fullRevealTime_ = 0;
    active_ = false;
}

void TypewriterText::update(int ms) {
    if (!active_) return;
    elapsed_ += ms;
    accumulator_ += ms;
    const int length = static_cast<int>(text_.size());
    // At most one letter per update, however large ms is; the remainder carries over. With an
    // interval of 50 and steps of 10, the first letter comes at 60 ms and later ones every 50.
    if (accumulator_ > interval_) {
        accumulator_ -= interval_;
        ++revealed_;
        while (revealed_ < length) {
            if (keySound_ != nullptr)
                SoundManager::instance()->play(keySound_, kSoundEffect, Tolm::randomRange(0.5f, 0.8f), false, 1.0f);
            if (text_[static_cast<size_t>(revealed_)] != u' ') break;
            ++revealed_;
        }
    }
    // Zero means the line is not yet whole, so the time is noted once.
    if (fullRevealTime_ == 0 && revealed_ >= length) fullRevealTime_ = elapsed_;
    const int64_t fadeStart = int64_t{fadeDelay_} + fullRevealTime_;
    // A fade delay of zero or less keeps the line up for good.
    if (fadeDelay_ > 0 && revealed_ >= length && elapsed_ > fadeStart) {
        // The subtraction accumulates: steps of 10 ms take 10, 20, 30 and so on over 1650, so the
        // line is gone after 18 steps.
        alpha_ -= static_cast<float>(elapsed_ - fadeStart) / kFadeMs;
        alpha_ = std::max(alpha_, 0.0f);
    }
}

void TypewriterText::draw(const Tolm::FontRecord& font) {
    // update goes on counting past the end of the text, so the count is cut back here.
    revealed_ = std::min(revealed_, static_cast<int>(text_.size()));
    Tolm::drawText(text_.substr(0, static_cast<size_t>(std::max(revealed_, 0))), font, rect_, 1, false, alpha_, 0,
                   1.0f, 1.0f, 1.0f);
}
