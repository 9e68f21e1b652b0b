#pragma once
// What the game polls of its input, and the pump that fills it. Everything here runs on the
// main thread. The state kept between pumps: key bytes, typed characters, pointers and eight
// device slots, each with the previous pump's copy so that presses can be told.
#include <cstdint>

#include "input/InputEvent.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"
#include "platform/window/WindowMessages.h"

namespace Tolm {

constexpr int kInputSlots = 8;
constexpr int kPointers = 32;

// Device types of slot code 0.
enum InputDeviceType : int {
    kDeviceNone = 0,
    kDeviceTouch = 1,
    kDeviceJoystick = 2,
    kDevicePad = 3,
};

// Key state by virtual-key code; 0 for codes above 255.
uint8_t keyDown(unsigned vk);
uint8_t keyWasDown(unsigned vk);
// The oldest typed character; 0 when none is waiting.
int nextTypedChar();

float pointerWheel(int i);
uint8_t pointerButtons(int i);
float pointerDeltaX(int i);
float pointerDeltaY(int i);
// The pointer's movement in view units since the last take, however many pumps came between:
// the deltas above start afresh at every pump, so a reader that does not follow each pump
// would miss what the others took. (0, 0) outside 0..31.
Vec2 takePointerMovement(int i);

// Slot values by code; a slot outside 0..7 or a code outside the getter's range reads zero.
int inputDeviceType(int slot);
float inputFloat(int slot, int code);            // 1-27
Vec2 inputVec2(int slot, int code);              // 28-30
Vec2 inputPrevVec2(int slot, int code);          // 28-30, from the previous pump
Vec3 inputVec3(int slot, int code);              // 31-33 and 36-78
float inputVec3X(int slot, int code);
Matrix34 inputMatrix(int slot, int code);        // 34-35; all zero when outside the range
void inputDeviceCommand(int slot, int command);  // nothing on this platform

// The queue every producer appends to.
InputQueue& inputQueue();
// The time input events are stamped with; the engine clock unless a test replaced it.
uint64_t inputClock();
void setInputClockForTests(uint64_t (*clock)());

// Applies the queued events whose time is not later than untilTime, in order, up to the first
// one that would change a key or pointer button a second time: that one and those after it wait
// for the next drain, so that a press let go within one pump is seen as one press.
void drainInputEvents(uint64_t untilTime);

// Turns a window message into input events (keys, characters, mouse) and handles activation.
void translateWindowMessage(const MessageRecord& message);
// false captures the mouse (an unbounded virtual pointer) and hides the cursor; true releases
// it. Nothing when the wish is unchanged.
void setCursorVisible(bool visible);
// The window the mouse is captured to.
void setInputWindow(void* window);
// The held mouse buttons, as SDL's button mask, wherever the pointer is. Tests replace it:
// pushed events do not move SDL's own button state. Null restores the real one.
void setMouseButtonReaderForTests(uint32_t (*reader)());

// The message and input pump: every waiting message goes to the window procedure (when one is
// given) and into input events, then released buttons, recentring, the pads and joysticks, and
// the drain up to now.
void pumpInput(intptr_t (*windowProcedure)(const MessageRecord&) = nullptr);

}  // namespace Tolm
