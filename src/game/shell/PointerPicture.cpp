#include "game/shell/PointerPicture.h"

#include <algorithm>

#include "frame/Engine.h"
#include "game/shell/Fonts.h"
#include "game/shell/Modul.h"

Tolm::Rect pointerPicture() {
    const Modul* screen = Modul::current();
    return screen != nullptr ? screen->pictureArea() : Tolm::canvasToScreen({0.0f, 0.0f, 1.0f, 1.0f}, Tolm::kUiScale);
}

Tolm::Vec2 tipInPicture(Tolm::Vec2 pointer, const Tolm::Rect& picture) {
    int width = 0, height = 0;
    Tolm::engine.viewportSize(width, height);
    if (width <= 0 || height <= 0) return pointer;
    pointer.x = std::min(pointer.x, picture.x + picture.width - 2.0f * Tolm::screenAspect / static_cast<float>(width));
    pointer.y = std::min(pointer.y, picture.y + picture.height - 2.0f / static_cast<float>(height));
    return pointer;
}
