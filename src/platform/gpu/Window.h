#pragma once
// The SDL windows the device draws into. SDL's video subsystem is started on first use.
#include <cstdint>

struct SDL_Window;

namespace Tolm::Gpu {

struct WindowOptions {
    const char* title = "Tolm";
    uint32_t width = 640;
    uint32_t height = 480;
    bool visible = true;
    bool fullScreen = false;
    bool borderless = false;
    bool resizable = false;
    // Position of the client area's top-left corner; centred on the display when not given.
    bool positioned = false;
    int x = 0;
    int y = 0;
};

// A window able to carry the device's GL context; null (logged) when SDL cannot make one.
SDL_Window* createWindow(const WindowOptions& options);
void destroyWindow(SDL_Window* window);

}  // namespace Tolm::Gpu
