// The shared frame of the menu screens and the black bars.
#include <algorithm>

#include "draw2d/Image.h"
#include "engine/math/Screen.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiCanvas.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuScreens.h"
#include "game/shell/GuiState.h"

// Written by updateFrame() and read by the menu to hold back some buttons. It stays 0 until a
// frame update runs, as throughout the main menu's intro.
uint8_t frameMoving = 0;

namespace {

// Positions in kFrameCanvasNames, so reordering that table means changing these and kDrawOrder
// too.
constexpr int kInMotion = 6;
constexpr int kInMotion3 = 9;
constexpr int kInMotion3b = 10;
// A transition takes about 80 ticks.
constexpr float kFrameStep = 0.0125f;
constexpr float kFramePower = 3.0f;

// The record that moves each canvas.
int recordOf(int canvas) { return canvas == kInMotion3b ? kInMotion3 : canvas; }

// Back to front.
constexpr int kDrawOrder[menuManagerModul::kFrameCanvases] = {7, 9, 8, 10, 6, 0, 5, 4, 2, 1, 3};

}  // namespace

// The first ten canvases each have a target record of the same index. The last has none and
// follows the record of CANVAS_InMotion3.
const char16_t* const menuManagerModul::kFrameCanvasNames[kFrameCanvases] = {
    u"CANVAS_FrameTable", u"CANVAS_Lines",     u"CANVAS_BottomPanel", u"CANVAS_TopBottomBlackFrame",
    u"CANVAS_BlackTop",   u"CANVAS_TopPanel",  u"CANVAS_InMotion",    u"CANVAS_InMotion1",
    u"CANVAS_InMotion2",  u"CANVAS_InMotion3", u"CANVAS_InMotion3b"};

const Tolm::WString& menuManagerModul::frameHelperName(int record) {
    // Built once, on the first call: "CANVAS_Lines" becomes "HELPER_Lines". The record must lie
    // within 0 to kFrameTargets - 1, as the index is not checked.
    static const std::array<Tolm::WString, kFrameTargets> names = [] {
        std::array<Tolm::WString, kFrameTargets> built;
        // "CANVAS_" is seven letters.
        for (int i = 0; i < kFrameTargets; ++i)
            built[static_cast<size_t>(i)] = u"HELPER_" + Tolm::WString(kFrameCanvasNames[i]).substr(7);
        return built;
    }();
    return names[static_cast<size_t>(record)];
}

guiCanvas* menuManagerModul::frameCanvas(const char16_t* canvasName) {
    const MenuScreens& screens = menuScreens();
    LayoutGUI* layout = screens.frameLayout ? screens.frameLayout() : nullptr;
    // Null also when the element is absent or not a canvas, so callers test one result for all
    // these cases.
    if (layout == nullptr) return nullptr;
    return dynamic_cast<guiCanvas*>(layout->element(canvasName));
}

void menuManagerModul::setFrameTargets(const std::array<Tolm::Rect, kFrameTargets>& targets) {
    for (int i = 0; i < kFrameTargets; ++i) {
        FrameTarget& record = frameTargets[static_cast<size_t>(i)];
        // Restarts the progress at 0 and clears the old distance, which is then measured from
        // where the canvas is now: at x 0.2 with the target at 0.5, dx is 0.3. Only the target's x
        // and y count. Without a canvas the distance stays at its default.
        record = FrameTarget{};
        if (guiCanvas* canvas = frameCanvas(kFrameCanvasNames[i])) {
            record.dx = targets[static_cast<size_t>(i)].x - canvas->rect().x;
            record.dy = targets[static_cast<size_t>(i)].y - canvas->rect().y;
        }
    }
}

void menuManagerModul::beginFrameTransition(LayoutGUI& layout, const std::array<float, kFrameTargets>& offsets) {
    std::array<Tolm::Rect, kFrameTargets> targets{};
    for (int i = 0; i < kFrameTargets; ++i) {
        const float offset = offsets[static_cast<size_t>(i)];
        // A non-zero offset shifts the canvas sideways from its present place. Zero does not mean
        // staying put: the target is then the helper rectangle of the layout passed in.
        if (offset != 0.0f) {
            guiCanvas* canvas = frameCanvas(kFrameCanvasNames[i]);
            const Tolm::Rect drawn = canvas != nullptr ? canvas->rect() : Tolm::Rect{};
            targets[static_cast<size_t>(i)] = {drawn.x + offset, drawn.y, 1.0f, 1.0f};
        } else {
            targets[static_cast<size_t>(i)] = layout.helperRect(frameHelperName(i));
        }
    }
    setFrameTargets(targets);
}

void menuManagerModul::updateFrame() {
    for (int i = 0; i < kFrameTargets; ++i) {
        FrameTarget& record = frameTargets[static_cast<size_t>(i)];
        // Acts one tick after the progress has passed 1, which lets drawFrame() apply the full
        // offset in between. Afterwards the progress swings between 1 and 1.0125, which changes
        // nothing, since the ease is capped at 1 and the distance is 0.
        if (record.progress > 1.0f) {
            record.progress = 1.0f;
            // CANVAS_InMotion3b has no record of its own and lands together with CANVAS_InMotion3.
            for (int canvasIndex : {i, i == kInMotion3 ? kInMotion3b : -1}) {
                if (canvasIndex < 0) continue;
                guiCanvas* canvas = frameCanvas(kFrameCanvasNames[canvasIndex]);
                if (canvas == nullptr) continue;
                // Makes the reached place the new base. The rectangle has to be read before the
                // offset is cleared, or the canvas would fall back to its start.
                canvas->setBasePosition(canvas->rect().x, canvas->rect().y);
                canvas->setOffset(0.0f, 0.0f);
            }
            // Without this drawFrame() would add the whole distance again on top of the new base.
            record.dx = record.dy = 0.0f;
        } else {
            record.progress += kFrameStep;
        }
    }
    bool moving = true;
    // One finished record is enough to end the motion, as setFrameTargets() restarts them all
    // together and they step alike. CANVAS_InMotion is left out of the test.
    for (int i = 0; i < kFrameTargets; ++i)
        if (i != kInMotion && frameTargets[static_cast<size_t>(i)].progress >= 1.0f) moving = false;
    frameMoving = moving ? 1 : 0;
}

void menuManagerModul::drawFrame(bool skipDraw, float alpha) {
    const MenuScreens& screens = menuScreens();
    LayoutGUI* layout = screens.frameLayout ? screens.frameLayout() : nullptr;
    if (layout == nullptr) return;
    guiCanvas* canvases[kFrameCanvases] = {};
    for (int i = 0; i < kFrameCanvases; ++i) {
        canvases[i] = dynamic_cast<guiCanvas*>(layout->element(kFrameCanvasNames[i]));
        if (canvases[i] == nullptr) continue;
        const FrameTarget& record = frameTargets[static_cast<size_t>(recordOf(i))];
        const float eased = easeInOut(record.progress, kFramePower);
        // The offset is set even when skipDraw is true, so a screen whose own layout holds these
        // canvases can place them here and draw them itself.
        canvases[i]->setAlphaAndOffset(alpha, record.dx * eased, record.dy * eased);
    }
    if (skipDraw) return;
    for (int i : kDrawOrder)
        if (canvases[i] != nullptr) canvases[i]->draw();
}

void menuManagerModul::drawBlackBars() {
    if (blackImage == nullptr) return;
    // Each bar reaches from the layout to the screen's edge, however far that is: on a screen
    // narrower than 10:9 the frame's moving bars would otherwise show beyond 0.3 of a layout.
    for (const Tolm::Rect& bar : {Tolm::Rect{0.0f, -0.3f, 1.0f, 0.3f}, Tolm::Rect{0.0f, 1.0f, 1.0f, 0.3f}}) {
        Tolm::Rect screen = Tolm::canvasToScreen(bar, uiScale());
        if (bar.y < 0.0f) {
            // The lower edge is kept while the top moves out, so the side facing the layout does
            // not shift: a bar from 0.1 to 0.3 becomes one from -1 to 0.3, with height 1.3.
            const float bottom = screen.y + screen.height;
            screen.y = std::min(screen.y, -1.0f);
            screen.height = bottom - screen.y;
        } else {
            // Grows only downward, to the screen's end at 1: a bar starting at 0.7 gets at least
            // height 0.3.
            screen.height = std::max(screen.height, 1.0f - screen.y);
        }
        blackImage->drawRect(screen.x, screen.y, screen.width, screen.height, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, nullptr,
                             1);
    }
    // A screen wider than the layout has bands beside it instead, where the panels waiting to
    // slide in would show. Four layout widths reach the edge of the widest view (10:1).
    if (Tolm::screenAspect <= uiScale()) return;
    // From -0.3 to 1.3 in height, the side bars span the layout and both bars above, which leaves
    // no gap at the corners.
    for (const Tolm::Rect& bar : {Tolm::Rect{-4.0f, -0.3f, 4.0f, 1.6f}, Tolm::Rect{1.0f, -0.3f, 4.0f, 1.6f}}) {
        const Tolm::Rect screen = Tolm::canvasToScreen(bar, uiScale());
        blackImage->drawRect(screen.x, screen.y, screen.width, screen.height, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, nullptr,
                             1);
    }
}
