#pragma once
// The input queue's record and the queue itself. Every producer (window messages, pads,
// joysticks) appends here, and the drain applies the records in order.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Mutex.h"

namespace Tolm {

class RenderView;

enum InputEventKind : int {
    kInputPointer = 1,
    kInputKey = 2,
    kInputCharacter = 3,
    kInputDeviceValue = 4,
};

struct PointerPayload {
    RenderView* view;
    uint8_t pointer;  // the mouse is pointer 0
    uint8_t buttons;  // bit 0 left, bit 1 right, bit 2 middle
    int16_t x, y, dx, dy, wheel, zero;
};

struct KeyPayload {
    int key;  // virtual-key code after remapping
    uint8_t down;
};

struct DevicePayload {
    union {
        struct {
            int type;
            int viewSelector;  // 0: view 0, otherwise view 1
        } connect;            // code 0
        float values[12];      // float, Vec2, Vec3 and Matrix34 codes
    };
};

struct InputEvent {
    union {
        uint32_t words[12];
        PointerPayload pointer;
        KeyPayload key;
        int character;
        DevicePayload device;
    };
    uint16_t code = 0;
    uint8_t slot = 0;
    int kind = 0;
    uint64_t time = 0;

    InputEvent() : words{} {}
};

// First in, first out, under one lock shared by every producer and the drain.
class InputQueue {
public:
    void push(const InputEvent& event) {
        MutexLock lock(mutex_);
        events_.push_back(event);
    }
    // Moves the events from the front whose time is not later than untilTime to out, in order.
    void takeUntil(uint64_t untilTime, std::vector<InputEvent>& out) {
        MutexLock lock(mutex_);
        while (front_ < events_.size() && events_[front_].time <= untilTime) out.push_back(events_[front_++]);
        // Emptied: the storage is kept for the next pump.
        if (front_ == events_.size()) {
            events_.clear();
            front_ = 0;
        } else if (front_ * 2 > events_.size()) {
            events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(front_));
            front_ = 0;
        }
    }

private:
    Mutex mutex_;
    std::vector<InputEvent> events_;
    size_t front_ = 0;  // events before it are taken
};

}  // namespace Tolm
