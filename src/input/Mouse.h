#pragma once
// The mouse's side of the pump.
#include <cstdint>

#include "platform/window/WindowMessages.h"

union SDL_Event;

namespace Tolm {

// Messages translated between these two calls are stamped with the time given: the pump
// reads the clock once for the messages it takes from SDL in one go.
void beginMessageBatch(uint64_t time);
void endMessageBatch();
// While captured, SDL's relative mouse mode reports movement, not a cursor position: a move
// becomes the last position plus the movement, and a click happens at the last position.
void placeCapturedPointer(const SDL_Event& event, MessageRecord& record);
// A button released outside the window queues a pointer event with no buttons.
void checkReleasedMouseButtons();
// While captured and focused, the last position returns to the client centre.
void recentreCapturedCursor();

}  // namespace Tolm
