#pragma once
// Game pads and joysticks as input slots. An SDL game controller stands for a pad (four pad
// records, each taking the lowest free slot at or above its own index), any other joystick
// for a joystick device (the lowest free slot). Both kinds share one used-slot mask.
#include <cstdint>

union SDL_Event;

namespace Tolm {

// Starts SDL's game-controller subsystem, with device events kept flowing while the window is
// in the background. False, logged, when it does not start.
bool initDirectInput();
// Device arrivals and departures, as the pump meets them.
void handleDeviceEvent(const SDL_Event& event);
// A button press, d-pad direction or trigger pull SDL reports between polls (its button-down,
// hat and controller axis events): the next poll reports it even when it was let go before.
void notePress(const SDL_Event& event);
// Polls the pads, then the joysticks, queueing their values.
void pollXInput();
void pollJoysticks();
// motor 0 (left, low frequency) or 1; strength 0..1; seconds: the duration. Pads: negative runs
// an hour. Joysticks: 0 strength stops the motor, seconds <= 0 run until stopped; a joystick
// with force feedback pushes with its constant-force effect of that motor (JoystickEffects.h),
// any other through SDL's rumble.
void rumble(int slot, int motor, float strength, float seconds);
// Closes every device and frees every slot (at exit).
void closeInputDevices();

}  // namespace Tolm
