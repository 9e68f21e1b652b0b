/*
 * Drives a joystick's two force effects through a replaceable set of haptic calls.
 * JoystickEffects::open creates both effects silent, rumble rewrites one of them and starts it,
 * and close destroys them before closing the device. The object counts as active from a successful
 * open until close, and rumble does nothing outside that span. Each method fetches the current
 * call set anew, so the set must not be swapped while a device is open.
 */
#include "input/JoystickEffects.h"

#include <algorithm>
#include <cstdint>

namespace Tolm {

namespace {

// Force in the device's own units: 10,000 is full force, as the rumble's strength counts it.
constexpr int kFullForce = 10000;
// Direction of each motor's push, hundredths of a degree.
constexpr Sint32 kMotorDirections[2] = {0, 9000};

class SdlHapticCalls final : public HapticCalls {
public:
    SDL_Haptic* open(SDL_Joystick* joystick) override {
        // The haptic subsystem must already be running; it isn't started here.
        if (SDL_WasInit(SDL_INIT_HAPTIC) == 0 || SDL_JoystickIsHaptic(joystick) != SDL_TRUE) return nullptr;
        SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(joystick);
        // A device without constant force is closed again here, because the caller sees only null
        // and couldn't release it.
        if (haptic != nullptr && (SDL_HapticQuery(haptic) & SDL_HAPTIC_CONSTANT) == 0) {
            SDL_HapticClose(haptic);
            return nullptr;
        }
        return haptic;
    }
    int createEffect(SDL_Haptic* haptic, SDL_HapticEffect& effect) override { return SDL_HapticNewEffect(haptic, &effect); }
    int updateEffect(SDL_Haptic* haptic, int effect, SDL_HapticEffect& data) override {
        return SDL_HapticUpdateEffect(haptic, effect, &data);
    }
    int runEffect(SDL_Haptic* haptic, int effect, Uint32 iterations) override {
        return SDL_HapticRunEffect(haptic, effect, iterations);
    }
    int stopEffect(SDL_Haptic* haptic, int effect) override { return SDL_HapticStopEffect(haptic, effect); }
    void destroyEffect(SDL_Haptic* haptic, int effect) override { SDL_HapticDestroyEffect(haptic, effect); }
    void close(SDL_Haptic* haptic) override { SDL_HapticClose(haptic); }
};

// The calls a test set in place of SDL's; null for SDL's.
HapticCalls* replacedHapticCalls = nullptr;

// A constant force along the motor's direction: no delay, envelope or trigger button.
SDL_HapticEffect constantForce(int motor, Sint16 level, Uint32 lengthMs) {
    SDL_HapticEffect effect{};
    effect.type = SDL_HAPTIC_CONSTANT;
    effect.constant.type = SDL_HAPTIC_CONSTANT;
    effect.constant.direction.type = SDL_HAPTIC_POLAR;
    effect.constant.direction.dir[0] = kMotorDirections[motor];
    effect.constant.length = lengthMs;
    effect.constant.level = level;
    return effect;
}

// Milliseconds of a rumble: its seconds when above 0 (held below SDL's infinity), else for ever.
Uint32 rumbleLength(float seconds) {
    // Written as a negation so that NaN also counts as endless.
    if (!(seconds > 0.0f)) return SDL_HAPTIC_INFINITY;
    const double ms = static_cast<double>(seconds) * 1000.0;
    // 1.5 seconds gives 1500. The cap is compared as a double because a float can't hold
    // 4,294,967,294 exactly and would round it up past the range of Uint32.
    return static_cast<Uint32>(std::min(ms, static_cast<double>(SDL_HAPTIC_INFINITY - 1)));
}

}  // namespace

HapticCalls& hapticCalls() {
    static SdlHapticCalls sdl;
    return replacedHapticCalls ? *replacedHapticCalls : sdl;
}

// The pointer is borrowed, so the object must outlive its use here.
void setHapticCalls(HapticCalls* calls) { replacedHapticCalls = calls; }

bool JoystickEffects::open(SDL_Joystick* joystick) {
    // Opening again first lets go of the earlier device and its effects.
    close();
    if (joystick == nullptr) return false;
    HapticCalls& calls = hapticCalls();
    SDL_Haptic* haptic = calls.open(joystick);
    if (haptic == nullptr) return false;
    for (int motor = 0; motor < 2; ++motor) {
        SDL_HapticEffect effect = constantForce(motor, 0, SDL_HAPTIC_INFINITY);
        effects_[motor] = calls.createEffect(haptic, effect);
    }
    // Stored before the check because close() does nothing while haptic_ is null; this way it can
    // undo a half-finished open.
    haptic_ = haptic;
    if (effects_[0] < 0 || effects_[1] < 0) {
        close();
        return false;
    }
    return true;
}

void JoystickEffects::rumble(int motor, float strength, float seconds) {
    if (!active() || (motor != 0 && motor != 1)) return;
    HapticCalls& calls = hapticCalls();
    const int effect = effects_[motor];
    // NaN stops the motor too.
    if (!(strength > 0.0f)) {
        calls.stopEffect(haptic_, effect);
        return;
    }
    const int magnitude = static_cast<int>(std::min(strength, 1.0f) * static_cast<float>(kFullForce));
    // Strength 0.5 gives magnitude 5000 and level 16383. The product is at most 327,670,000, which
    // fits an int.
    const auto level = static_cast<Sint16>(magnitude * SDL_MAX_SINT16 / kFullForce);
    SDL_HapticEffect data = constantForce(motor, level, rumbleLength(seconds));
    // The new force and length must be in place before the effect is started.
    calls.updateEffect(haptic_, effect, data);
    calls.runEffect(haptic_, effect, 1);
}

void JoystickEffects::close() {
    if (haptic_ == nullptr) return;
    HapticCalls& calls = hapticCalls();
    for (int& effect : effects_) {
        // A negative id marks an effect that was never made. The others must go while their device
        // is still open.
        if (effect >= 0) calls.destroyEffect(haptic_, effect);
        effect = -1;
    }
    calls.close(haptic_);
    haptic_ = nullptr;
}

}  // namespace Tolm
