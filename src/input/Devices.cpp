#include "input/Devices.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Mutex.h"
#include "engine/core/StaticOrder.h"
#include "input/Input.h"
#include "input/JoystickEffects.h"

namespace Tolm {

namespace {

constexpr int kPads = 4;
constexpr uint64_t kRecheckMicros = 1000000;
// One rumble request lasts at most this long in SDL; the poll renews it.
constexpr uint64_t kLongestRumbleMs = 65535;
constexpr uint64_t kForever = ~uint64_t{0};
// A device the joystick side leaves alone.
constexpr uint16_t kSkippedVendor = 0x054C, kSkippedProduct = 0x03D5;

struct Motors {
    uint16_t speed[2] = {0, 0};
    uint64_t endTime[2] = {0, 0};
};

struct XInputPad {
    SDL_GameController* controller = nullptr;  // null once departed or before arrival
    SDL_JoystickID id = -1;
    bool connected = false;
    int slot = -1;
    Motors motors;
    // Pressed since the last poll, by SDL's button number, and the triggers' furthest pull: a
    // press let go before the poll still counts.
    uint32_t pressed = 0;
    int16_t triggerPeak[2] = {0, 0};
};

struct JoystickDevice {
    SDL_Joystick* joystick = nullptr;
    int slot = -1;
    // Constant-force effects when the joystick has them; otherwise SDL's rumble runs the motors.
    JoystickEffects effects;
    Motors motors;
    Vec2 lastAxes[2];
    uint8_t lastButtons[22] = {};
    // Buttons 0..17 and the d-pad's four directions pressed since the last poll.
    uint8_t pressed[22] = {};
};

// Codes of buttons 0..17, then of the d-pad left, right, up and down.
constexpr uint16_t kJoystickCodes[22] = {6, 9, 7, 8, 16, 17, 18, 19, 14, 15, 20, 21, 22, 23, 24, 25, 26, 27,
                                         2, 3, 4, 5};

struct PadButton {
    SDL_GameControllerButton button;
    uint16_t code;
};
constexpr PadButton kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, 4},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 5},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 3},
    {SDL_CONTROLLER_BUTTON_START, 15},        {SDL_CONTROLLER_BUTTON_BACK, 14},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, 20},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 21},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 16}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 17},
    {SDL_CONTROLLER_BUTTON_A, 9},             {SDL_CONTROLLER_BUTTON_B, 7},
    {SDL_CONTROLLER_BUTTON_X, 6},             {SDL_CONTROLLER_BUTTON_Y, 8},
};

// Guards the slot mask, the pads and the joystick map.
TOLM_STATIC_ORDER(kInputDevices) Mutex deviceMutex;
uint32_t slotMask = 0;
TOLM_STATIC_ORDER(kInputDevices) XInputPad pads[kPads];
TOLM_STATIC_ORDER(kInputDevices) std::map<SDL_JoystickID, JoystickDevice> joysticks;
TOLM_STATIC_ORDER(kInputDevices) StaticNote devicesNote("input devices");
// The last look for pads while nothing was connected; the first pump looks at once. It is set
// at its place in the start-up order, and its reading is the clock's first: time zero.
uint64_t recheckTime = 0;
struct RecheckTimeStart {
    RecheckTimeStart() { recheckTime = clock() - kRecheckMicros; }
};
TOLM_STATIC_ORDER(kPadRecheckTime) RecheckTimeStart recheckTimeStart;
TOLM_STATIC_ORDER(kPadRecheckTime) StaticNote recheckNote("pad recheck time");

int takeSlot(int lowest) {
    for (int slot = std::max(lowest, 0); slot < kInputSlots; ++slot) {
        if ((slotMask & (1u << slot)) == 0) {
            slotMask |= 1u << slot;
            return slot;
        }
    }
    return -1;
}

void freeSlot(int slot) {
    if (slot >= 0 && slot < kInputSlots) slotMask &= ~(1u << slot);
}

// Events made within one poll share its time.
uint64_t pollTime = 0;

InputEvent deviceEvent(int slot, int code) {
    InputEvent event;
    event.kind = kInputDeviceValue;
    event.time = pollTime;
    event.slot = static_cast<uint8_t>(slot);
    event.code = static_cast<uint16_t>(code);
    return event;
}

void queueConnect(int slot, int type) {
    InputEvent event = deviceEvent(slot, 0);
    event.device.connect.type = type;
    event.device.connect.viewSelector = 0;
    inputQueue().push(event);
}

void queueFloat(int slot, int code, float value) {
    InputEvent event = deviceEvent(slot, code);
    event.device.values[0] = value;
    inputQueue().push(event);
}

void queueVec2(int slot, int code, Vec2 value) {
    InputEvent event = deviceEvent(slot, code);
    event.device.values[0] = value.x;
    event.device.values[1] = value.y;
    inputQueue().push(event);
}

// Stops the motors whose time is up; the milliseconds to ask SDL for, which renews the request
// at every poll since SDL caps one.
uint32_t settleMotors(Motors& motors, uint64_t now) {
    uint64_t longest = 0;
    for (int m = 0; m < 2; ++m) {
        if (motors.speed[m] == 0) continue;
        if (motors.endTime[m] < now) {
            motors.speed[m] = 0;
            continue;
        }
        const uint64_t left = motors.endTime[m] == kForever ? kForever : (motors.endTime[m] - now + 999) / 1000;
        longest = std::max(longest, left);
    }
    return static_cast<uint32_t>(std::clamp<uint64_t>(longest, 1, kLongestRumbleMs));
}

void sendPadRumble(XInputPad& pad, uint64_t now) {
    const uint32_t ms = settleMotors(pad.motors, now);
    SDL_GameControllerRumble(pad.controller, pad.motors.speed[0], pad.motors.speed[1], ms);
}

void sendJoystickRumble(JoystickDevice& device, uint64_t now) {
    const uint32_t ms = settleMotors(device.motors, now);
    SDL_JoystickRumble(device.joystick, device.motors.speed[0], device.motors.speed[1], ms);
}

bool held(SDL_JoystickID id) {
    for (const XInputPad& pad : pads)
        if (pad.controller != nullptr && pad.id == id) return true;
    return joysticks.count(id) != 0;
}

void openPad(int index, SDL_JoystickID id) {
    for (XInputPad& pad : pads) {
        if (pad.controller != nullptr || pad.connected) continue;
        pad.controller = SDL_GameControllerOpen(index);
        if (pad.controller == nullptr) {
            logWarning(engineLog, "A game pad does not open: %s\n", SDL_GetError());
            return;
        }
        pad.id = id;
        return;
    }
    // Four pads are in use: this one waits for a free pad record.
}

void openJoystick(int index, SDL_JoystickID id) {
    if (SDL_JoystickGetDeviceVendor(index) == kSkippedVendor && SDL_JoystickGetDeviceProduct(index) == kSkippedProduct)
        return;
    if (slotMask == (1u << kInputSlots) - 1) return;  // waits for a free slot
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr) {
        logWarning(engineLog, "A joystick does not open: %s\n", SDL_GetError());
        return;
    }
    JoystickDevice& device = joysticks[id];
    device.joystick = joystick;
    device.effects.open(joystick);
    device.slot = takeSlot(0);
    queueConnect(device.slot, kDeviceJoystick);
}

// Offers every attached device that is not yet held a pad record or a slot: new arrivals, and
// those that found none free before.
void attachWaitingDevices() {
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        if (id < 0 || held(id)) continue;
        if (SDL_IsGameController(index)) {
            openPad(index, id);
        } else {
            openJoystick(index, id);
        }
    }
}

void closeJoystick(std::map<SDL_JoystickID, JoystickDevice>::iterator it) {
    JoystickDevice& device = it->second;
    if (device.effects.active()) {
        device.effects.close();  // before its joystick
    } else {
        SDL_JoystickRumble(device.joystick, 0, 0, 0);
    }
    SDL_JoystickClose(device.joystick);
    freeSlot(device.slot);
    queueConnect(device.slot, kDeviceNone);
    joysticks.erase(it);
}

void disconnectPad(XInputPad& pad) {
    if (pad.connected) {
        queueConnect(pad.slot, kDeviceNone);
        freeSlot(pad.slot);
    }
    if (pad.controller != nullptr) SDL_GameControllerClose(pad.controller);
    pad = XInputPad{};
}

float axis(SDL_GameController* controller, SDL_GameControllerAxis which, float scale) {
    return static_cast<float>(SDL_GameControllerGetAxis(controller, which)) / scale;
}

// A trigger's value: its furthest pull since the last poll, when that went further than it is now.
float trigger(const XInputPad& pad, SDL_GameControllerAxis which, int peak) {
    return std::max(axis(pad.controller, which, 32767.0f), static_cast<float>(pad.triggerPeak[peak]) / 32767.0f);
}

void queuePadValues(const XInputPad& pad) {
    SDL_GameController* c = pad.controller;
    for (const PadButton& b : kPadButtons) {
        const bool down = SDL_GameControllerGetButton(c, b.button) != 0 || (pad.pressed & (1u << b.button)) != 0;
        queueFloat(pad.slot, b.code, down ? 1.0f : 0.0f);
    }
    queueFloat(pad.slot, 18, trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0));
    queueFloat(pad.slot, 19, trigger(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1));
    // SDL's stick y grows downward already, as the slots want it.
    queueVec2(pad.slot, 29, {axis(c, SDL_CONTROLLER_AXIS_LEFTX, 32768.0f), axis(c, SDL_CONTROLLER_AXIS_LEFTY, 32768.0f)});
    queueVec2(pad.slot, 30,
              {axis(c, SDL_CONTROLLER_AXIS_RIGHTX, 32768.0f), axis(c, SDL_CONTROLLER_AXIS_RIGHTY, 32768.0f)});
}

// The d-pad's left, right, up and down, as flags 18..21.
void setHatFlags(uint8_t hat, uint8_t (&flags)[22]) {
    flags[18] = (hat & SDL_HAT_LEFT) != 0;
    flags[19] = (hat & SDL_HAT_RIGHT) != 0;
    flags[20] = (hat & SDL_HAT_UP) != 0;
    flags[21] = (hat & SDL_HAT_DOWN) != 0;
}

float joystickAxis(SDL_Joystick* joystick, int which, int count) {
    return which < count ? static_cast<float>(SDL_JoystickGetAxis(joystick, which)) / 32768.0f : 0.0f;
}

// Queues the buttons, d-pad and sticks that changed since the last poll.
void pollJoystick(JoystickDevice& device) {
    SDL_Joystick* joystick = device.joystick;
    uint8_t flags[22] = {};
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), 18);
    for (int b = 0; b < buttons; ++b) flags[b] = SDL_JoystickGetButton(joystick, b) ? 1 : 0;
    if (SDL_JoystickNumHats(joystick) > 0) setHatFlags(SDL_JoystickGetHat(joystick, 0), flags);
    for (int i = 0; i < 22; ++i) flags[i] |= device.pressed[i];
    std::memset(device.pressed, 0, sizeof(device.pressed));
    const int axes = SDL_JoystickNumAxes(joystick);
    const Vec2 sticks[2] = {{joystickAxis(joystick, 0, axes), joystickAxis(joystick, 1, axes)},
                            {joystickAxis(joystick, 2, axes), joystickAxis(joystick, 3, axes)}};
    for (int i = 0; i < 22; ++i)
        if (flags[i] != device.lastButtons[i]) queueFloat(device.slot, kJoystickCodes[i], flags[i] ? 1.0f : 0.0f);
    for (int s = 0; s < 2; ++s)
        if (!(sticks[s] == device.lastAxes[s])) queueVec2(device.slot, 28 + s, sticks[s]);
    std::memcpy(device.lastButtons, flags, sizeof(flags));
    device.lastAxes[0] = sticks[0];
    device.lastAxes[1] = sticks[1];
}

void setMotor(Motors& motors, int motor, uint16_t speed, uint64_t endTime) {
    motors.speed[motor] = speed;
    motors.endTime[motor] = endTime;
}

}  // namespace

bool initDirectInput() {
    // Pads keep reporting while the window is unfocused or there is no window at all.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        logError(engineLog, "Game pads and joysticks do not start: %s\n", SDL_GetError());
        return false;
    }
    // Without it joysticks rumble through SDL's joystick rumble instead of force effects.
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0)
        logWarning(engineLog, "Joystick force feedback does not start: %s\n", SDL_GetError());
    return true;
}

void handleDeviceEvent(const SDL_Event& event) {
    MutexLock lock(deviceMutex);
    pollTime = inputClock();
    if (event.type == SDL_JOYDEVICEREMOVED) {
        const SDL_JoystickID id = event.jdevice.which;
        // The departure is reported and the slot and pad record freed at once, so that a pad
        // plugged in before the next poll takes them as it would after one.
        for (XInputPad& pad : pads)
            if (pad.controller != nullptr && pad.id == id) disconnectPad(pad);
        const auto it = joysticks.find(id);
        if (it != joysticks.end()) closeJoystick(it);
    }
    if (event.type == SDL_JOYDEVICEADDED || event.type == SDL_JOYDEVICEREMOVED) attachWaitingDevices();
}

void notePress(const SDL_Event& event) {
    MutexLock lock(deviceMutex);
    if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERAXISMOTION) {
        const bool button = event.type == SDL_CONTROLLERBUTTONDOWN;
        const SDL_JoystickID id = button ? event.cbutton.which : event.caxis.which;
        for (XInputPad& pad : pads) {
            if (pad.controller == nullptr || pad.id != id) continue;
            if (button) {
                if (event.cbutton.button < 32) pad.pressed |= 1u << event.cbutton.button;
            } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
                       event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
                int16_t& peak = pad.triggerPeak[event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1];
                peak = std::max(peak, event.caxis.value);
            }
        }
        return;
    }
    const SDL_JoystickID id = event.type == SDL_JOYBUTTONDOWN ? event.jbutton.which : event.jhat.which;
    const auto it = joysticks.find(id);
    if (it == joysticks.end()) return;
    uint8_t (&pressed)[22] = it->second.pressed;
    if (event.type == SDL_JOYBUTTONDOWN && event.jbutton.button < 18) pressed[event.jbutton.button] = 1;
    if (event.type == SDL_JOYHATMOTION && event.jhat.hat == 0) {
        uint8_t flags[22] = {};
        setHatFlags(event.jhat.value, flags);
        for (int i = 18; i < 22; ++i) pressed[i] |= flags[i];
    }
}

void pollXInput() {
    MutexLock lock(deviceMutex);
    const uint64_t now = pollTime = inputClock();
    if (slotMask == 0) {
        if (now - recheckTime <= kRecheckMicros) return;
        recheckTime = now;
    }
    bool freed = false;
    for (int index = 0; index < kPads; ++index) {
        XInputPad& pad = pads[index];
        if (pad.controller == nullptr || !SDL_GameControllerGetAttached(pad.controller)) {
            if (pad.controller != nullptr || pad.connected) {
                disconnectPad(pad);
                freed = true;
            }
            continue;
        }
        sendPadRumble(pad, now);
        if (!pad.connected) {
            pad.slot = takeSlot(index);
            if (pad.slot >= 0) {
                queueConnect(pad.slot, kDevicePad);
                pad.connected = true;
            }
        }
        if (pad.connected) queuePadValues(pad);
        // What came since the last poll is told once, or not at all to a pad without a slot.
        pad.pressed = 0;
        pad.triggerPeak[0] = pad.triggerPeak[1] = 0;
    }
    if (freed) attachWaitingDevices();
}

void pollJoysticks() {
    MutexLock lock(deviceMutex);
    const uint64_t now = pollTime = inputClock();
    bool freed = false;
    for (auto it = joysticks.begin(); it != joysticks.end();) {
        JoystickDevice& device = it->second;
        if (!SDL_JoystickGetAttached(device.joystick)) {
            closeJoystick(it++);
            freed = true;
            continue;
        }
        if (!device.effects.active()) sendJoystickRumble(device, now);
        pollJoystick(device);
        ++it;
    }
    if (freed) attachWaitingDevices();
}

void rumble(int slot, int motor, float strength, float seconds) {
    if (motor != 0 && motor != 1) return;
    // Speeds are 16-bit values and end times 64-bit: strengths are held to 0..1 and durations
    // to a billion seconds.
    strength = strength > 0.0f ? std::min(strength, 1.0f) : 0.0f;
    const double limited = seconds > 0.0f ? std::min(static_cast<double>(seconds), 1e9) : 0.0;
    MutexLock lock(deviceMutex);
    const uint64_t now = inputClock();
    for (XInputPad& pad : pads) {
        if (!pad.connected || pad.slot != slot || pad.controller == nullptr) continue;
        const double duration = seconds < 0.0f ? 3600.0 : limited;
        setMotor(pad.motors, motor, static_cast<uint16_t>(strength * 65535.0f),
                 now + static_cast<uint64_t>(duration * 1000000.0));
        sendPadRumble(pad, now);
    }
    for (auto& [id, device] : joysticks) {
        if (device.slot != slot) continue;
        if (device.effects.active()) {
            device.effects.rumble(motor, strength, static_cast<float>(limited));
            continue;
        }
        const int magnitude = static_cast<int>(strength * 10000.0f);
        const uint64_t end = limited > 0.0 ? now + static_cast<uint64_t>(limited * 1000000.0) : kForever;
        setMotor(device.motors, motor, static_cast<uint16_t>(magnitude * 65535 / 10000), end);
        sendJoystickRumble(device, now);
    }
}

void closeInputDevices() {
    MutexLock lock(deviceMutex);
    pollTime = inputClock();
    for (XInputPad& pad : pads) {
        if (pad.controller != nullptr) SDL_GameControllerRumble(pad.controller, 0, 0, 0);
        disconnectPad(pad);
    }
    while (!joysticks.empty()) closeJoystick(joysticks.begin());
}

}  // namespace Tolm
