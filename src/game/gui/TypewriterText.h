#pragma once
// A line the level reveals letter by letter with a key sound, then fades out after a delay.
#include <cstdint>

#include "engine/core/WideString.h"
#include "engine/math/Screen.h"

namespace Tolm {
class Sound_Buffer;
struct FontRecord;
}  // namespace Tolm

class TypewriterText {
public:
    TypewriterText() { reset(); }

    void setText(const Tolm::WString& text, float x, float y, float w, float h);
    // Milliseconds per letter, and the time the full line stays before it fades.
    void setTiming(int intervalMs, int fadeDelayMs);
    void setActive(bool on) { active_ = on; }
    // The sound each revealed letter plays (an effect); null plays nothing.
    void setKeySound(Tolm::Sound_Buffer* sound) { keySound_ = sound; }
    // Alpha 1, nothing revealed, inactive.
    void reset();
    // One step of ms: reveals the next letter (and the spaces after it) each time the
    // interval passes; once the line is whole and the fade delay has passed, the alpha falls
    // by the whole time since the fade began over 1650 ms, on every step.
    void update(int ms);
    // The revealed letters, left-aligned from the top, white at the current alpha.
    void draw(const Tolm::FontRecord& font);

    int revealed() const { return revealed_; }
    float alpha() const { return alpha_; }
    const Tolm::WString& text() const { return text_; }

private:
    Tolm::Rect rect_;
    Tolm::WString text_;
    int revealed_ = 0;
    int interval_ = 0;
    int fadeDelay_ = 0;
    // Counted in 64 bits: a level may run long, and a fade delay may be near the int's end.
    int64_t elapsed_ = 0;
    int64_t accumulator_ = 0;
    int64_t fullRevealTime_ = 0;
    float alpha_ = 1.0f;
    bool active_ = false;
    Tolm::Sound_Buffer* keySound_ = nullptr;
};
