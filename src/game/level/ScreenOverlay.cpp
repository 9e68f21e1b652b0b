#include "game/level/ScreenOverlay.h"

#include "draw2d/Image.h"
#include "game/level/LevelServices.h"

namespace Level {

namespace {

struct TexelBox {
    int x0, y0, x1, y1;  // inclusive
};

bool clearRow(Tolm::Image& image, int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x)
        if ((image.getPixel(x, y) >> 24) != 0) return false;
    return true;
}

bool clearColumn(Tolm::Image& image, int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
        if ((image.getPixel(x, y) >> 24) != 0) return false;
    return true;
}

}  // namespace

Tolm::Rect clearMiddle(Tolm::Image& image) {
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) return {};
    TexelBox b{w / 2, h / 2, w / 2, h / 2};
    if ((image.getPixel(b.x0, b.y0) >> 24) != 0) return {};
    // One texel at a time on each side in turn, so that a round clear area gives a square.
    for (bool grew = true; grew;) {
        grew = false;
        if (b.y0 > 0 && clearRow(image, b.y0 - 1, b.x0, b.x1)) --b.y0, grew = true;
        if (b.y1 < h - 1 && clearRow(image, b.y1 + 1, b.x0, b.x1)) ++b.y1, grew = true;
        if (b.x0 > 0 && clearColumn(image, b.x0 - 1, b.y0, b.y1)) --b.x0, grew = true;
        if (b.x1 < w - 1 && clearColumn(image, b.x1 + 1, b.y0, b.y1)) ++b.x1, grew = true;
    }
    // Texel i covers [i, i + 1); a bilinear sample within one texel of a coloured texel may
    // read it, so the clear part stops one texel short of the coloured ones.
    const int left = b.x0 + 1, top = b.y0 + 1, right = b.x1, bottom = b.y1;
    if (right <= left || bottom <= top) return {};
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    return {static_cast<float>(left) / fw, static_cast<float>(top) / fh, static_cast<float>(right - left) / fw,
            static_cast<float>(bottom - top) / fh};
}

bool offScreen(const Tolm::Rect& r, float aspect) {
    const float x0 = r.width < 0 ? r.x + r.width : r.x, x1 = r.width < 0 ? r.x : r.x + r.width;
    const float y0 = r.height < 0 ? r.y + r.height : r.y, y1 = r.height < 0 ? r.y : r.y + r.height;
    return x1 <= -aspect || x0 >= aspect || y1 <= -1.0f || y0 >= 1.0f;
}

void VignetteRing::draw(LevelPainter& painter, Tolm::Image* image, const Tolm::Rect& screen, const Tolm::Vec4& colour,
                        int flags) {
    if (image == nullptr) return;
    if (!image->isReady()) {
        painter.image(image, screen, {0.0f, 0.0f, 1.0f, 1.0f}, colour, flags);
        return;
    }
    if (image != measured_) {
        measured_ = image;
        clear_ = clearMiddle(*image);
    }
    if (clear_.width <= 0.0f || clear_.height <= 0.0f) {
        painter.image(image, screen, {0.0f, 0.0f, 1.0f, 1.0f}, colour, flags);
        return;
    }
    // Picture units u map to screen x = screen.x + u * screen.width (the same for v and y).
    const float u[4] = {0.0f, clear_.x, clear_.x + clear_.width, 1.0f};
    const float v[4] = {0.0f, clear_.y, clear_.y + clear_.height, 1.0f};
    auto slice = [&](int i0, int i1, int j0, int j1) {
        const float x0 = screen.x + u[i0] * screen.width, x1 = screen.x + u[i1] * screen.width;
        const float y0 = screen.y + v[j0] * screen.height, y1 = screen.y + v[j1] * screen.height;
        painter.image(image, {x0, y0, x1 - x0, y1 - y0}, {u[i0], v[j0], u[i1] - u[i0], v[j1] - v[j0]}, colour, flags);
    };
    slice(0, 3, 0, 1);  // the band above the clear part
    slice(0, 3, 2, 3);  // below it
    slice(0, 1, 1, 2);  // left of it
    slice(2, 3, 1, 2);  // right of it
}

}  // namespace Level
