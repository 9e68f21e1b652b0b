/*
 * Checks a layout for the shared frame's helper rectangles and changes an element's alpha alone,
 * so that a screen can carry on when its layout lacks some of them.
 */
#include "game/menus/LayoutElements.h"

#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/MenuManager.h"

bool hasFrameHelpers(const LayoutGUI& layout, const char* screen) {
    bool all = true;
    for (int i = 0; i < menuManagerModul::kFrameTargets; ++i) {
        const Tolm::WString& helper = menuManagerModul::frameHelperName(i);
        if (layout.hasHelper(helper)) continue;
        // Goes on past a gap, so that one call logs each missing helper.
        Tolm::logWarning(Tolm::engineLog, "%s: the layout has no %s\n", screen, Tolm::narrow(helper).c_str());
        all = false;
    }
    return all;
}

void setAlphaKeepOffset(guiLabel* label, float alpha) {
    if (label != nullptr) label->setAlphaAndOffset(alpha, ElementGUI::kKeepOffset, 0.0f);
}

void setAlphaKeepOffset(guiCanvas* canvas, float alpha) {
    if (canvas != nullptr) canvas->setAlphaAndOffset(alpha, ElementGUI::kKeepOffset, 0.0f);
}
