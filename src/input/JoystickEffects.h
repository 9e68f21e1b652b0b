#pragma once
// Force feedback of a joystick through SDL's haptic interface: two constant-force effects, motor
// 0 pushing along 0 degrees and motor 1 along 90 degrees (polar directions in hundredths of a
// degree). Both are made when the joystick opens, without force and of infinite length; each
// rumble then updates one in place and starts it once.
//
// Callers hold the input devices' lock.
#include <SDL.h>

namespace Tolm {

// The calls into SDL's haptic interface, so that a test can watch what reaches them: SDL offers
// no haptic device for its virtual joysticks.
class HapticCalls {
public:
    virtual ~HapticCalls() = default;
    // The joystick's haptic device when it has constant-force effects, else null.
    virtual SDL_Haptic* open(SDL_Joystick* joystick) = 0;
    // The new effect's id, or negative.
    virtual int createEffect(SDL_Haptic* haptic, SDL_HapticEffect& effect) = 0;
    virtual int updateEffect(SDL_Haptic* haptic, int effect, SDL_HapticEffect& data) = 0;
    virtual int runEffect(SDL_Haptic* haptic, int effect, Uint32 iterations) = 0;
    virtual int stopEffect(SDL_Haptic* haptic, int effect) = 0;
    virtual void destroyEffect(SDL_Haptic* haptic, int effect) = 0;
    virtual void close(SDL_Haptic* haptic) = 0;
};

// SDL's own calls, or the ones a test set; null puts SDL's back.
HapticCalls& hapticCalls();
void setHapticCalls(HapticCalls* calls);

class JoystickEffects {
public:
    JoystickEffects() = default;
    JoystickEffects(const JoystickEffects&) = delete;
    JoystickEffects& operator=(const JoystickEffects&) = delete;
    ~JoystickEffects() { close(); }

    // Opens the joystick's haptic device and makes both effects. False, with nothing held, when
    // the joystick has no constant-force effects or they cannot be made.
    bool open(SDL_Joystick* joystick);
    bool active() const { return haptic_ != nullptr; }
    // Motor 0 or 1. Strength (0..1) 0 stops the motor's effect; otherwise its force becomes
    // strength x 10,000 parts of 10,000, for seconds when they are above 0, else until stopped,
    // and the effect starts once.
    void rumble(int motor, float strength, float seconds);
    // Destroys both effects and closes the haptic device.
    void close();

private:
    SDL_Haptic* haptic_ = nullptr;
    int effects_[2] = {-1, -1};
};

}  // namespace Tolm
