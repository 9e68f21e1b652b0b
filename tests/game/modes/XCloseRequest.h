#pragma once
// A window manager's close request, sent through the X server.
struct SDL_Window;

namespace ModesTest {

// Sends the window WM_DELETE_WINDOW in a WM_PROTOCOLS message from an X connection of its own,
// as a window manager does when its close button is pressed, and waits until the server has
// taken it. False when the window is not an X window or the display does not open.
bool askToCloseThroughX(SDL_Window* window);

}  // namespace ModesTest
