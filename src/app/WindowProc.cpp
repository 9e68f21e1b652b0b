#include <SDL.h>

#include "app/Program.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "render/RenderWindow.h"

namespace Tolm {

namespace {
bool minimized = false;
bool active = false;
bool requestedClose = false;
}  // namespace

bool isMinimized() { return minimized; }
bool closeRequested() { return requestedClose; }

namespace {

// A client size change: the render window follows when the size fits the view's aspect
// range, otherwise the window is resized to the fitted size, which reports a size again.
void handleSize(const MessageRecord& record) {
    minimized = record.wParam == Msg::kSizeMinimized;
    if (minimized || !(engine.flags & kEngineResizable)) return;
    const int width = lowWordSigned(record.lParam), height = highWordSigned(record.lParam);
    if (width <= 0 || height <= 0) return;
    int fittedWidth = width, fittedHeight = height;
    renderViews[0].fitSize(fittedWidth, fittedHeight, 1.0f, 0);
    if (fittedWidth == width && fittedHeight == height) {
        engine.resizeWindow(renderViews[0].window(), width, height);
    } else if (record.window != nullptr) {
        SDL_SetWindowSize(static_cast<SDL_Window*>(record.window), fittedWidth, fittedHeight);
    }
}

}  // namespace

intptr_t windowProc(const MessageRecord& record) {
    switch (record.message) {
    case Msg::kClose:
        requestedClose = true;
        return 0;
    case Msg::kActivate:
        active = (record.wParam & 0xFFFF) != 0;
        return 0;
    case Msg::kSize:
        handleSize(record);
        return 0;
    default:
        return 0;
    }
}

}  // namespace Tolm
