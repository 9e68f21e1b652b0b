#include "platform/gpu/Window.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace Tolm::Gpu {

SDL_Window* createWindow(const WindowOptions& options) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logError(engineLog, "gpu: SDL video does not start: %s\n", SDL_GetError());
        return nullptr;
    }
    // SDL unloads the GL library with the last GL window. One load of our own for the whole
    // process keeps the driver resident: a later window needs no reload, and leak reports
    // from inside the driver still name their library (tests/lsan.supp).
    static const bool glLibraryLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    if (!glLibraryLoaded) {
        logError(engineLog, "gpu: the GL library does not load: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The device draws into its own targets; the window needs no depth or stencil of its own.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    uint32_t flags = SDL_WINDOW_OPENGL | (options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (options.borderless) flags |= SDL_WINDOW_BORDERLESS;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    const int x = options.positioned ? options.x : int(SDL_WINDOWPOS_CENTERED);
    const int y = options.positioned ? options.y : int(SDL_WINDOWPOS_CENTERED);
    SDL_Window* window = SDL_CreateWindow(options.title, x, y, int(options.width), int(options.height), flags);
    if (!window) logError(engineLog, "gpu: window not made: %s\n", SDL_GetError());
    return window;
}

void destroyWindow(SDL_Window* window) {
    if (window) SDL_DestroyWindow(window);
}

}  // namespace Tolm::Gpu
