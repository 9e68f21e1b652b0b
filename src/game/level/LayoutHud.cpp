/*
 * Carries out HUD calls by looking the name up in the layout each time, so no element pointer is
 * kept between calls.
 */
#include "game/level/LayoutHud.h"

#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"

namespace Level {

void LayoutHud::showNow(const Tolm::WString& name) {
    if (ElementGUI* e = layout_.element(name)) e->show(0);
}

void LayoutHud::hideNow(const Tolm::WString& name) {
    if (ElementGUI* e = layout_.element(name)) e->hide(0);
}

void LayoutHud::setCanvasOffset(const Tolm::WString& name, float dx, float dy) {
    // The cast gives null for a missing element and for one that is no canvas; either way nothing
    // moves.
    if (auto* canvas = dynamic_cast<guiCanvas*>(layout_.element(name))) canvas->setOffset(dx, dy);
}

void LayoutHud::helperRect(const Tolm::WString& name, float out[4]) {
    const Tolm::Rect* r = layout_.findHelper(name);
    if (r == nullptr) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    // The last two are sizes, not the far corner: x 10 with width 30 ends at 40.
    out[0] = r->x, out[1] = r->y, out[2] = r->width, out[3] = r->height;
}

void LayoutHud::setLabelText(const Tolm::WString& name, const Tolm::WString& text, int alignX, int alignY, bool wrap) {
    if (auto* label = dynamic_cast<guiLabel*>(layout_.element(name))) label->setText(text, alignX, alignY, wrap);
}

}  // namespace Level
