#include <SDL.h>

#include <string>

#include "app/Program.h"
#include "app/StopSignal.h"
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

SDL_Window* createMainWindow(uint32_t engineFlags, int clientWidth, int clientHeight) {
    char* caption = SDL_iconv_string("UTF-8", "UTF-16LE", reinterpret_cast<const char*>(windowTitle.c_str()),
                                     (windowTitle.size() + 1) * sizeof(WChar));
    Gpu::WindowOptions options;
    options.title = caption != nullptr ? caption : "";
    options.positioned = true;
    options.x = options.y = 50;
    options.borderless = (engineFlags & kEngineFullScreen) != 0;
    options.resizable = (engineFlags & kEngineResizable) != 0;
    if (options.resizable) renderViews[0].fitSize(clientWidth, clientHeight, 1.0f, 0);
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
