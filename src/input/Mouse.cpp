/*
 * Translates window messages into pointer, key and character events for the input queue, and
 * manages hiding and capturing the cursor. One MouseState carries the buttons, the last position
 * and, during capture, a virtual pointer kept inside the client area. For captured input,
 * placeCapturedPointer must rewrite a record before translateWindowMessage sees it, because
 * movement is worked out as the difference from the last position. Events queued inside a message
 * batch share its time; others read the clock.
 */
#include "input/Mouse.h"

#include <SDL.h>

#include <algorithm>

#include "render/RenderView.h"
#include "input/Input.h"

namespace Tolm {

namespace {

constexpr uint8_t kLeft = 1, kRight = 2, kMiddle = 4;

// A last position of -1, -1 means that no mouse message has arrived yet. wantVisible is what the
// program asked for and shown is what was last set: losing activation shows the cursor but leaves
// wantVisible false, so the next activation captures again.
struct MouseState {
    int virtualX = -1, virtualY = -1;
    int lastX = -1, lastY = -1;
    int clientWidth = 0, clientHeight = 0;
    bool captured = false;
    bool wantVisible = true;
    bool shown = true;
    SDL_Window* captureWindow = nullptr;
    uint8_t buttons = 0;
};

MouseState mouse;
SDL_Window* inputWindow = nullptr;
uint32_t (*buttonReader)() = nullptr;
bool inBatch = false;
uint64_t batchTime = 0;

uint64_t messageTime() { return inBatch ? batchTime : inputClock(); }

uint32_t heldButtons() {
    if (buttonReader != nullptr) return buttonReader();
    // The global state also covers buttons let go outside the window.
    return SDL_GetGlobalMouseState(nullptr, nullptr);
}

// Takes the buttons from the shared state, so callers update mouse.buttons first.
void queuePointer(int x, int y, int dx, int dy, int wheel) {
    InputEvent event;
    event.kind = kInputPointer;
    event.time = messageTime();
    event.pointer = {&renderViews[0], 0, mouse.buttons, static_cast<int16_t>(x), static_cast<int16_t>(y),
                     static_cast<int16_t>(dx), static_cast<int16_t>(dy), static_cast<int16_t>(wheel), 0};
    inputQueue().push(event);
}

void queueKey(uintptr_t virtualKey, bool down) {
    int key = static_cast<int>(virtualKey);
    switch (key) {
    // The arrow keys are queued under 0x82 to 0x85, and keyDown must be asked for those codes;
    // other keys keep their own.
    case VKey::kUp: key = 0x82; break;
    case VKey::kDown: key = 0x83; break;
    case VKey::kLeft: key = 0x84; break;
    case VKey::kRight: key = 0x85; break;
    default: break;
    }
    InputEvent event;
    event.kind = kInputKey;
    event.time = messageTime();
    event.key = {key, static_cast<uint8_t>(down ? 1 : 0)};
    inputQueue().push(event);
}

void queueCharacter(uintptr_t character) {
    InputEvent event;
    event.kind = kInputCharacter;
    event.time = messageTime();
    event.character = static_cast<int>(character);
    inputQueue().push(event);
}

void capture(SDL_Window* window) {
    mouse.captureWindow = window;
    // Without relative mode (the offscreen driver has none) the capture state is kept all
    // the same: the virtual pointer still follows the reported movement.
    SDL_SetRelativeMouseMode(SDL_TRUE);
    if (mouse.shown) {
        SDL_ShowCursor(SDL_DISABLE);
        mouse.shown = false;
    }
    // The size read here limits the virtual pointer until the next capture.
    if (window != nullptr) SDL_GetWindowSize(window, &mouse.clientWidth, &mouse.clientHeight);
    mouse.virtualX = mouse.lastX;
    mouse.virtualY = mouse.lastY;
    mouse.captured = true;
}

void release() {
    SDL_SetRelativeMouseMode(SDL_FALSE);
    if (!mouse.shown) {
        SDL_ShowCursor(SDL_ENABLE);
        mouse.shown = true;
    }
    // The last position takes over the virtual one, matching the warp below, so the next move is
    // measured from where the cursor reappears.
    mouse.lastX = mouse.virtualX;
    mouse.lastY = mouse.virtualY;
    if (mouse.captureWindow != nullptr) SDL_WarpMouseInWindow(mouse.captureWindow, mouse.virtualX, mouse.virtualY);
    mouse.captured = false;
}

SDL_Window* windowForCapture() {
    if (inputWindow != nullptr) return inputWindow;
    return SDL_GetKeyboardFocus();
}

// Button changes, moves and the wheel: the pointer event with the position, its movement
// since the last message and, while captured, the clamped virtual position.
void translateMouse(const MessageRecord& message) {
    switch (message.message) {
    case Msg::kLeftButtonDown: mouse.buttons |= kLeft; break;
    case Msg::kLeftButtonUp: mouse.buttons &= ~kLeft; break;
    case Msg::kRightButtonDown: mouse.buttons |= kRight; break;
    case Msg::kRightButtonUp: mouse.buttons &= ~kRight; break;
    case Msg::kMiddleButtonDown: mouse.buttons |= kMiddle; break;
    case Msg::kMiddleButtonUp: mouse.buttons &= ~kMiddle; break;
    default: break;
    }
    int x, y, wheel = 0;
    if (message.message == Msg::kMouseWheel) {
        x = mouse.captured ? mouse.virtualX : mouse.lastX;
        y = mouse.captured ? mouse.virtualY : mouse.lastY;
        // The high word is signed: 0xFF88 becomes -120.
        wheel = static_cast<int16_t>((message.wParam >> 16) & 0xFFFF);
    } else {
        x = lowWordSigned(message.lParam);
        y = highWordSigned(message.lParam);
    }
    int dx = 0, dy = 0;
    // The first message has nothing to be measured against and reports no movement.
    if (mouse.lastX != -1 || mouse.lastY != -1) {
        dx = x - mouse.lastX;
        dy = y - mouse.lastY;
    }
    mouse.lastX = x;
    mouse.lastY = y;
    if (mouse.captured) {
        // Only the position is clamped. With the pointer at 790, a width of 800 and a movement of
        // 30, the event says position 800 but still movement 30, so motion goes on at the edge.
        // The inner max keeps the upper bound from falling below the lower, which std::clamp
        // requires.
        mouse.virtualX = std::clamp(mouse.virtualX + dx, 0, std::max(mouse.clientWidth, 0));
        mouse.virtualY = std::clamp(mouse.virtualY + dy, 0, std::max(mouse.clientHeight, 0));
        x = mouse.virtualX;
        y = mouse.virtualY;
    }
    queuePointer(x, y, dx, dy, wheel);
}

}  // namespace

void beginMessageBatch(uint64_t time) {
    inBatch = true;
    batchTime = time;
}
void endMessageBatch() { inBatch = false; }

void setInputWindow(void* window) { inputWindow = static_cast<SDL_Window*>(window); }
void setMouseButtonReaderForTests(uint32_t (*reader)()) { buttonReader = reader; }

void translateWindowMessage(const MessageRecord& message) {
    switch (message.message) {
    case Msg::kActivate:
        // While the program wants the cursor visible there is no capture to restore or give up.
        if (mouse.wantVisible) return;
        if ((message.wParam & 0xFFFF) != Msg::kInactive) {
            SDL_Window* window = static_cast<SDL_Window*>(message.window);
            capture(window != nullptr ? window : windowForCapture());
        } else {
            release();
        }
        return;
    case Msg::kKeyDown:
    case Msg::kKeyUp:
        queueKey(message.wParam, message.message == Msg::kKeyDown);
        return;
    case Msg::kSysKeyUp:
        // A key pressed alone and let go with Alt held (Alt+Tab away, when SDL lets every
        // held key go) comes up as a system key; its press came as a plain one. System presses
        // stay untranslated, but a release never presses anything.
        queueKey(message.wParam, false);
        return;
    case Msg::kChar:
        queueCharacter(message.wParam);
        return;
    case Msg::kLeftButtonDown:
    case Msg::kLeftButtonUp:
    case Msg::kRightButtonDown:
    case Msg::kRightButtonUp:
    case Msg::kMiddleButtonDown:
    case Msg::kMiddleButtonUp:
    case Msg::kMouseMove:
    case Msg::kMouseWheel:
        translateMouse(message);
        return;
    default:
        return;
    }
}

void setCursorVisible(bool visible) {
    // A repeated request must not capture again, as that would reset the virtual pointer to the
    // last position.
    if (visible == mouse.wantVisible) return;
    mouse.wantVisible = visible;
    if (visible) {
        release();
    } else {
        capture(windowForCapture());
    }
}

void placeCapturedPointer(const SDL_Event& event, MessageRecord& record) {
    if (!mouse.captured) return;
    if (event.type == SDL_MOUSEMOTION) {
        // translateMouse subtracts the last position again and recovers the movement: last x 400
        // and xrel -7 give 393, then dx -7.
        record.lParam = packLParam(mouse.lastX + event.motion.xrel, mouse.lastY + event.motion.yrel);
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        // A click at the last position yields no movement.
        record.lParam = packLParam(mouse.lastX, mouse.lastY);
    }
}

void checkReleasedMouseButtons() {
    const uint32_t held = heldButtons() & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK);
    // Acts only once all three buttons are up; while one is still held, the recorded buttons stay
    // as they are.
    if (held != 0 || mouse.buttons == 0) return;
    mouse.buttons = 0;
    if (mouse.captured) {
        queuePointer(mouse.virtualX, mouse.virtualY, 0, 0, 0);
    } else {
        queuePointer(mouse.lastX, mouse.lastY, 0, 0, 0);
    }
}

void recentreCapturedCursor() {
    if (!mouse.captured || mouse.captureWindow == nullptr || SDL_GetKeyboardFocus() != mouse.captureWindow) return;
    // Neither the cursor nor the virtual pointer moves here. The last position isn't clamped
    // during capture and passes through a signed 16-bit half of lParam, so it is brought back to
    // the centre. Doing so between placing a record and translating it would add the shift to the
    // movement.
    mouse.lastX = mouse.clientWidth / 2;
    mouse.lastY = mouse.clientHeight / 2;
}

}  // namespace Tolm
