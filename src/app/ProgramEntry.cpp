#include <SDL.h>

#include <algorithm>
#include <string>

#include "app/Program.h"
#include "app/StopSignal.h"
#include "app/WindowFit.h"
#include "audio/AudioDevice.h"
#include "engine/core/FatalAssert.h"
#include "engine/core/Log.h"
#include "engine/core/StaticOrder.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "input/Devices.h"
#include "input/Input.h"
#include "platform/gpu/Window.h"
#include "startup/ExitInOrder.h"

namespace Tolm {

namespace {

std::string commandLineText;
SDL_Window* window = nullptr;
int exitStatus = 0;

// The window's caption. Nothing assigns it, so the window has none.
TOLM_STATIC_ORDER(kWindowTitle) WString windowTitle;
TOLM_STATIC_ORDER(kWindowTitle) StaticNote titleNote("window title");

}  // namespace

const char* commandLine() { return commandLineText.c_str(); }
void setProgramExitStatus(int status) { exitStatus = status; }
SDL_Window* mainWindow() { return window; }

namespace {

// The window's corner on its display: 50 pixels in from the display's top-left, less where the
// window would otherwise run past the display's right or bottom edge, so that a window of the
// display's own size is seen whole (its buttons along the edges included).
constexpr int kWindowOffset = 50;

int fittedOffset(int displaySize, int windowSize) {
    return std::clamp(displaySize - windowSize, 0, kWindowOffset);
}

}  // namespace

SDL_Window* createMainWindow(uint32_t engineFlags, int clientWidth, int clientHeight) {
    char* caption = SDL_iconv_string("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(windowTitle.c_str()),
                                     (windowTitle.size() + 1) * sizeof(WChar));
    Gpu::WindowOptions options;
    options.title = caption != nullptr ? caption : "";
    options.positioned = true;
    options.borderless = (engineFlags & kEngineFullScreen) != 0;
    options.resizable = (engineFlags & kEngineResizable) != 0;
    const WindowSize fitted = fitWindowToDisplayAndDevice({clientWidth, clientHeight});
    clientWidth = fitted.width;
    clientHeight = fitted.height;
    if (options.resizable) renderViews[0].fitSize(clientWidth, clientHeight, 1.0f, 0);
    // Without a display to ask (video not started), the window keeps the full offset.
    SDL_Rect display{0, 0, clientWidth + kWindowOffset, clientHeight + kWindowOffset};
    if (SDL_GetDisplayUsableBounds(0, &display) != 0)
        display = {0, 0, clientWidth + kWindowOffset, clientHeight + kWindowOffset};
    options.x = display.x + fittedOffset(display.w, clientWidth);
    options.y = display.y + fittedOffset(display.h, clientHeight);
    options.width = static_cast<uint32_t>(clientWidth);
    options.height = static_cast<uint32_t>(clientHeight);
    SDL_Window* made = Gpu::createWindow(options);
    SDL_free(caption);
    return made;
}

int runProgram(int argc, char** argv, const ProgramShell& shell) {
    commandLineText.clear();
    exitStatus = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) commandLineText += ' ';
        commandLineText += argv[i];
    }
    renderViews[0].setSize(1280, 720);
    shell.loadSettings();

    // Ctrl+C and SIGTERM stay ours, and SDL's quit event is not acted on.
    installStopSignalHandlers();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        logError(engineLog, "The video system does not start: %s\n", SDL_GetError());
        return 1;
    }
    const int width = renderViews[0].width, height = renderViews[0].height;
    window = createMainWindow(engine.flags, width, height);
    if (window == nullptr) return 1;
    setInputWindow(window);
    setFatalAssertPump(&pumpUntilClosed);
    int clientWidth = width, clientHeight = height;
    SDL_GetWindowSize(window, &clientWidth, &clientHeight);

    (void)initDirectInput();

    EngineConfig config;
    config.windows[0] = {window, 1, clientWidth, clientHeight, 1.0f, 0};
    config.windows[1] = {nullptr, 1, 0, 0, 1.0f, 0};
    if (!engine.start(config)) return 1;
    (void)initAudio();

    shell.runMode();

    stopInOrder();
    closeInputDevices();
    setInputWindow(nullptr);
    setFatalAssertPump(nullptr);
    Gpu::destroyWindow(window);
    window = nullptr;
    return exitStatus;
}

}  // namespace Tolm
