#pragma once
// SDL events as window message records. SDL has no frame clicks, no sizing drag loop and no
// class styles, so non-client clicks, sizing and size-move messages never arrive, and a double
// click is simply a second button-down. SDL's own quit event is not a window message.
#include <cstdint>
#include <vector>

#include "platform/window/WindowMessages.h"

union SDL_Event;

namespace Tolm {

// Appends the records an event stands for (none for events that have no message).
void translateSdlEvent(const SDL_Event& event, std::vector<MessageRecord>& out);

// The virtual-key code of an SDL scancode; 0 for keys without one.
uint8_t virtualKeyOf(int scancode);

}  // namespace Tolm
