/*
 * Turns queued input events into plain tables that the program polls. drainInputEvents is the
 * pump: it snapshots the current keys and device slots as the previous ones, takes the queue's
 * events up to a time and applies them in order through the apply functions. Between pumps the
 * tables stand still, apart from nextTypedChar and takePointerMovement, which consume what they
 * return. The accessors check their indices and give zero values for a bad slot, code, key or
 * pointer.
 */
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/StaticOrder.h"
#include "render/RenderView.h"
#include "input/Input.h"

namespace Tolm {

namespace {

constexpr int kFirstVec2 = 28;
constexpr int kFirstVec3 = 31;
constexpr int kFirstMatrix = 34;
constexpr int kLastCode = 78;
// Codes 36..68 are positions in view coordinates of the whole window.
constexpr int kLastWindowPosition = 68;
// A touch device in slot 0 feeds these codes to pointers 0..15.
constexpr int kFirstTouch = 37;
constexpr int kTouchPoints = 16;
constexpr int kDrainedPointers = 16;

// The value's code picks both the array and the index: code 29 is vec2s[1], code 40 is vec3s[9].
// Code 0 is the connect event, so floats[0] stays unused. The pump copies whole slots with memcpy,
// so the struct must stay trivially copyable; view is borrowed from renderViews.
struct InputSlot {
    int type;
    float floats[kFirstVec2];          // 1..27
    Vec2 vec2s[3];                     // 28..30
    Vec3 vec3s[kLastCode + 1 - kFirstVec3];  // 31..78; 34 and 35 unused
    float matrices[2][12];             // 34..35
    RenderView* view;
};

// dx and dy cover one pump, while wheel is a running total that the pump doesn't clear.
struct PointerState {
    float wheel;
    float dx, dy;
    float unreadDx, unreadDy;  // the movement since the last take, over any number of pumps
    uint8_t buttons;
};

struct TouchPoint {
    bool pressed;
    float x, y;
};

struct CharacterRing {
    int chars[32];
    int head;
    int count;
};

TOLM_STATIC_ORDER(kInputQueue) InputQueue queue;
TOLM_STATIC_ORDER(kInputQueue) StaticNote queueNote("input queue");
uint64_t (*testClock)() = nullptr;

uint8_t keys[256];
uint8_t previousKeys[256];
CharacterRing typed;
PointerState pointers[kPointers];
TouchPoint touches[kTouchPoints];
InputSlot slots[kInputSlots];
InputSlot previousSlots[kInputSlots];

bool validSlot(int slot) { return slot >= 0 && slot < kInputSlots; }
bool validPointer(int i) { return i >= 0 && i < kPointers; }

void applyPointer(const InputEvent& event) {
    const PointerPayload& p = event.pointer;
    if (p.pointer >= kPointers) return;
    PointerState& state = pointers[p.pointer];
    // An event without a view is measured in the first render view.
    const RenderView& view = p.view != nullptr ? *p.view : renderViews[0];
    float x0, y0, x1, y1;
    view.pixelToView(p.x, p.y, x0, y0, true);
    // Both ends of the movement are converted and then subtracted, so a constant offset in the
    // mapping drops out and the movement comes out in view units.
    view.pixelToView(p.x + p.dx, p.y + p.dy, x1, y1, true);
    state.dx += x1 - x0;
    state.dy += y1 - y0;
    state.unreadDx += x1 - x0;
    state.unreadDy += y1 - y0;
    state.wheel += static_cast<float>(p.wheel);
    // The event carries the whole button mask, so it replaces the old one.
    state.buttons = p.buttons;
}

void applyCharacter(int character) {
    // With 32 characters waiting this index equals head, so the 33rd overwrites the oldest, and
    // moving head on keeps the remaining ones in typing order.
    typed.chars[(typed.head + typed.count) % 32] = character;
    if (typed.count == 32) {
        typed.head = (typed.head + 1) % 32;
    } else {
        ++typed.count;
    }
}

// A touch device's point: positions in view units, movement only between two pressed updates.
void applyTouch(int point, const RenderView* view, Vec3 value) {
    float x = value.x, y = value.y;
    if (view != nullptr) view->windowToView(value.x, value.y, x, y);
    TouchPoint& touch = touches[point];
    PointerState& pointer = pointers[point];
    // The third component is the pressed flag, not a coordinate.
    const bool pressed = value.z != 0.0f;
    if (pressed && touch.pressed) {
        pointer.dx += x - touch.x;
        pointer.dy += y - touch.y;
        pointer.unreadDx += x - touch.x;
        pointer.unreadDy += y - touch.y;
    }
    // The position is kept even for a release; the next press still adds no movement, because the
    // stored pressed flag is false by then.
    touch = {pressed, x, y};
    pointer.buttons = pressed ? 1 : 0;
}

void applyDeviceValue(const InputEvent& event) {
    if (!validSlot(event.slot)) return;
    InputSlot& slot = slots[event.slot];
    const int code = event.code;
    const float* v = event.device.values;
    if (code == 0) {
        slot.type = event.device.connect.type;
        slot.view = &renderViews[event.device.connect.viewSelector != 0 ? 1 : 0];
        // Disconnecting clears the whole slot, the view set just above included. Without a view,
        // later window positions are stored unconverted.
        if (slot.type == kDeviceNone) slot = InputSlot{};
    } else if (code < kFirstVec2) {
        slot.floats[code] = v[0];
    } else if (code < kFirstVec3) {
        slot.vec2s[code - kFirstVec2] = {v[0], v[1]};
    } else if (code == kFirstMatrix || code == kFirstMatrix + 1) {
        std::memcpy(slot.matrices[code - kFirstMatrix], v, sizeof(slot.matrices[0]));
    } else if (code <= kLastCode) {
        Vec3 value{v[0], v[1], v[2]};
        if (code > kFirstMatrix + 1 && code <= kLastWindowPosition && slot.view != nullptr)
            slot.view->windowToView(v[0], v[1], value.x, value.y);
        slot.vec3s[code - kFirstVec3] = value;
        // The touch values are passed on raw, since applyTouch converts them itself; passing the
        // converted value would map it twice. The slot must have connected as a touch device
        // beforehand. Code 39, for example, moves pointer 2.
        if (event.slot == 0 && slot.type == kDeviceTouch && code >= kFirstTouch && code < kFirstTouch + kTouchPoints)
            applyTouch(code - kFirstTouch, slot.view, {v[0], v[1], v[2]});
    }
}

const float* matrixOf(const InputSlot* table, int slot, int code) {
    if (!validSlot(slot) || (code != kFirstMatrix && code != kFirstMatrix + 1)) return nullptr;
    return table[slot].matrices[code - kFirstMatrix];
}

// Whether the event changes a key or pointer button again that an earlier event of this drain
// already changed; otherwise it notes what the event changes.
bool changesAgain(const InputEvent& event, bool (&keysChanged)[256], uint8_t (&buttonsChanged)[kPointers]) {
    if (event.kind == kInputKey) {
        const int key = event.key.key;
        // A repeated press of a key already down changes nothing, so it isn't counted. The
        // comparison uses the live table, so each event must be applied before the next is tested.
        if (key < 0 || key >= 256 || (keys[key] != 0) == (event.key.down != 0)) return false;
        if (keysChanged[key]) return true;
        keysChanged[key] = true;
    } else if (event.kind == kInputPointer && event.pointer.pointer < kPointers) {
        // The XOR leaves the bits that differ. Masks 0, 1, 3 pass within one pump, as bits 1 and 2
        // change once each; a following mask 2 would change bit 1 again and is held back.
        const uint8_t changed = pointers[event.pointer.pointer].buttons ^ event.pointer.buttons;
        if ((buttonsChanged[event.pointer.pointer] & changed) != 0) return true;
        buttonsChanged[event.pointer.pointer] |= changed;
    }
    return false;
}

bool vec3Code(int code) { return (code >= kFirstVec3 && code < kFirstMatrix) || (code > kFirstMatrix + 1 && code <= kLastCode); }

}  // namespace

InputQueue& inputQueue() { return queue; }
uint64_t inputClock() { return testClock != nullptr ? testClock() : clock(); }
void setInputClockForTests(uint64_t (*clock)()) { testClock = clock; }

uint8_t keyDown(unsigned vk) { return vk < 256 ? keys[vk] : 0; }
uint8_t keyWasDown(unsigned vk) { return vk < 256 ? previousKeys[vk] : 0; }

// Removes the oldest character; 0 means that none is waiting.
int nextTypedChar() {
    if (typed.count == 0) return 0;
    const int character = typed.chars[typed.head];
    typed.head = (typed.head + 1) % 32;
    --typed.count;
    return character;
}

float pointerWheel(int i) { return validPointer(i) ? pointers[i].wheel : 0.0f; }
uint8_t pointerButtons(int i) { return validPointer(i) ? pointers[i].buttons : 0; }
float pointerDeltaX(int i) { return validPointer(i) ? pointers[i].dx : 0.0f; }
float pointerDeltaY(int i) { return validPointer(i) ? pointers[i].dy : 0.0f; }
// Reads and clears the movement gathered since the last call, whatever the pumps did in between.
// After two pumps that moved 3 and then 4 units, this gives 7 while pointerDeltaX gives 4.
Vec2 takePointerMovement(int i) {
    if (!validPointer(i)) return {};
    PointerState& state = pointers[i];
    const Vec2 moved{state.unreadDx, state.unreadDy};
    state.unreadDx = state.unreadDy = 0.0f;
    return moved;
}

int inputDeviceType(int slot) { return validSlot(slot) ? slots[slot].type : 0; }
float inputFloat(int slot, int code) {
    // Code 0 is refused because it announces a device and has no float value.
    return validSlot(slot) && code >= 1 && code < kFirstVec2 ? slots[slot].floats[code] : 0.0f;
}
Vec2 inputVec2(int slot, int code) {
    return validSlot(slot) && code >= kFirstVec2 && code < kFirstVec3 ? slots[slot].vec2s[code - kFirstVec2] : Vec2{};
}
Vec2 inputPrevVec2(int slot, int code) {
    return validSlot(slot) && code >= kFirstVec2 && code < kFirstVec3 ? previousSlots[slot].vec2s[code - kFirstVec2]
                                                                      : Vec2{};
}
Vec3 inputVec3(int slot, int code) {
    return validSlot(slot) && vec3Code(code) ? slots[slot].vec3s[code - kFirstVec3] : Vec3{};
}
float inputVec3X(int slot, int code) { return inputVec3(slot, code).x; }
Matrix34 inputMatrix(int slot, int code) {
    Matrix34 matrix;
    const float* values = matrixOf(slots, slot, code);
    if (values != nullptr) {
        std::memcpy(matrix.data(), values, 12 * sizeof(float));
    } else {
        // A bad slot or code gives all zeros, not an identity matrix.
        std::memset(matrix.data(), 0, 12 * sizeof(float));
    }
    return matrix;
}
void inputDeviceCommand(int, int) {}

void drainInputEvents(uint64_t untilTime) {
    // Only the per-pump movement is cleared; the unread movement and the wheel carry on.
    for (int i = 0; i < kDrainedPointers; ++i) pointers[i].dx = pointers[i].dy = 0.0f;
    // Both snapshots must precede the first applied event, or the previous state would already
    // hold this pump's changes.
    std::memcpy(previousKeys, keys, sizeof(keys));
    std::memcpy(previousSlots, slots, sizeof(slots));
    static std::vector<InputEvent> taken;
    // What the last drain left for this one: from a key or button's second change on. A press let
    // go before its pump shows as held for that pump, and its release comes with the next.
    static std::vector<InputEvent> heldOver;
    // Puts the leftovers at the front and hands the finished events' storage to heldOver, where
    // they are cleared. Both vectors keep their capacity between pumps.
    taken.swap(heldOver);
    heldOver.clear();
    queue.takeUntil(untilTime, taken);
    bool keysChanged[256] = {};
    uint8_t buttonsChanged[kPointers] = {};
    for (size_t i = 0; i < taken.size(); ++i) {
        const InputEvent& event = taken[i];
        // The rest waits, in its order, so that each key and button changes at most once a pump.
        if (changesAgain(event, keysChanged, buttonsChanged)) {
            heldOver.assign(taken.begin() + static_cast<std::ptrdiff_t>(i), taken.end());
            break;
        }
        switch (event.kind) {
        case kInputPointer: applyPointer(event); break;
        case kInputKey:
            if (event.key.key >= 0 && event.key.key < 256) keys[event.key.key] = event.key.down;
            break;
        case kInputDeviceValue: applyDeviceValue(event); break;
        case kInputCharacter: applyCharacter(event.character); break;
        default: break;
        }
    }
}

}  // namespace Tolm
