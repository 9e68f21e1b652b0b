#include "game/shell/PointerPicture.h"

#include <algorithm>
#include <cmath>

#include "frame/Engine.h"
#include "game/shell/Fonts.h"
#include "game/shell/Modul.h"

namespace {

// One axis of the tip: kept on the near side of the first or the last pixel that lies wholly
// between low and high. origin is the screen's edge in screen units, where pixel 0 begins. An
// edge that falls on a pixel's boundary, as far as a float holds it, is that boundary.
float onWholePixel(float tip, float low, float high, float origin, float pixelsPerUnit) {
    constexpr float kSlack = 1e-3f;
    const float first = std::ceil((low - origin) * pixelsPerUnit - kSlack);
    const float last = std::floor((high - origin) * pixelsPerUnit + kSlack) - 1.0f;
    if (last < first) return tip;
    return std::clamp((tip - origin) * pixelsPerUnit, first, last) / pixelsPerUnit + origin;
}

}  // namespace

Tolm::Rect pointerPicture() {
    const Modul* screen = Modul::current();
    return screen != nullptr ? screen->pictureArea() : Tolm::canvasToScreen({0.0f, 0.0f, 1.0f, 1.0f}, Tolm::kUiScale);
}

Tolm::Vec2 tipInPicture(Tolm::Vec2 pointer, const Tolm::Rect& picture) {
    int width = 0, height = 0;
    Tolm::engine.viewportSize(width, height);
    if (width <= 0 || height <= 0) return pointer;
    pointer.x = onWholePixel(pointer.x, picture.x, picture.x + picture.width, -Tolm::screenAspect,
                             static_cast<float>(width) / (2.0f * Tolm::screenAspect));
    pointer.y = onWholePixel(pointer.y, picture.y, picture.y + picture.height, -1.0f, static_cast<float>(height) / 2.0f);
    return pointer;
}
