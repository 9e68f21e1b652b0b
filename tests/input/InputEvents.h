/*
 * Helpers that push hand-made events into the input queue and drain them, so tests can set input
 * without SDL devices or a window. Nothing queued takes effect until drain is called.
 */
#pragma once
// Input events made by hand, for the drain.
#include <initializer_list>

#include "render/RenderView.h"
#include "input/Input.h"
#include "render/RenderWindow.h"

namespace InputTest {

inline void queueKey(int key, bool down) {
    Tolm::InputEvent event;
    event.kind = Tolm::kInputKey;
    event.key = {key, static_cast<uint8_t>(down)};
    Tolm::inputQueue().push(event);
}

// The values fill the event from its first element on, with no bounds check, so pass no more than
// it holds.
inline void queueDevice(int slot, int code, std::initializer_list<float> values) {
    Tolm::InputEvent event;
    event.kind = Tolm::kInputDeviceValue;
    event.slot = static_cast<uint8_t>(slot);
    event.code = static_cast<uint16_t>(code);
    int i = 0;
    for (float v : values) event.device.values[i++] = v;
    Tolm::inputQueue().push(event);
}

inline void queueConnect(int slot, int type, int viewSelector = 0) {
    Tolm::InputEvent event;
    event.kind = Tolm::kInputDeviceValue;
    event.slot = static_cast<uint8_t>(slot);
    event.device.connect.type = type;
    event.device.connect.viewSelector = viewSelector;
    Tolm::inputQueue().push(event);
}

// The position is always 100, 50; only the buttons and the movement vary.
inline void queuePointer(uint8_t buttons, int dx, int dy) {
    Tolm::InputEvent event;
    event.kind = Tolm::kInputPointer;
    event.pointer = {nullptr, 0, buttons, 100, 50, static_cast<int16_t>(dx), static_cast<int16_t>(dy), 0, 0};
    Tolm::inputQueue().push(event);
}

// Gives view 0 a render window of that size (square pixels), so pointer and slot positions
// are letterboxed.
inline void setViewWindow(Tolm_render::RenderWindow& window, int width, int height) {
    // The view keeps the window's address, so the caller must clear it before the window goes.
    window.desc().width = width;
    window.desc().height = height;
    window.desc().scale = 1.0f;
    Tolm::renderViews[0].setWindow(&window);
}

inline void drain() { Tolm::drainInputEvents(~uint64_t{0}); }

}  // namespace InputTest
