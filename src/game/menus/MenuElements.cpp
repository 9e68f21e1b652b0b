/*
 * Reports the elements a layout lacks and answers questions about the main player's input. The
 * device type and the binding are looked up by the game state's current main player index, while
 * presses are read through the fixed kGuiMainPlayer slot.
 */
#include "game/menus/MenuElements.h"

#include "engine/core/Log.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/shell/GuiState.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

#include <algorithm>

namespace {

template <class Element>
void logMissing(const LayoutGUI& layout, const std::string& screen, const std::vector<Tolm::WString>& names,
                const char* kind) {
    // The cast gives null both for an absent element and for one of another kind, so both are
    // logged alike.
    for (const Tolm::WString& name : names)
        if (dynamic_cast<Element*>(layout.element(name)) == nullptr)
            Tolm::logError(Tolm::engineLog, "%s: the layout has no %s %s; it is left out\n", screen.c_str(), kind,
                           Tolm::narrow(name).c_str());
}

}  // namespace

void logMissingElements(const LayoutGUI& layout, const std::string& screen, const std::vector<Tolm::WString>& buttons,
                        const std::vector<Tolm::WString>& canvases, const std::vector<Tolm::WString>& labels) {
    logMissing<guiButton>(layout, screen, buttons, "button");
    logMissing<guiCanvas>(layout, screen, canvases, "canvas");
    logMissing<guiLabel>(layout, screen, labels, "label");
}

int mainPlayerDeviceType() {
    return PlayerControls::instance()->deviceType(GameState::instance()->mainPlayerIndex);
}

bool mainPlayerPressed(int button) {
    return PlayerControls::instance()->pressedNow(kGuiMainPlayer, button);
}

bool mainPlayerBound() {
    // A device of -1 marks a player without a binding.
    return PlayerControls::instance()->deviceBinding(GameState::instance()->mainPlayerIndex).device != -1;
}

float stepToward(float value, float target, float step) {
    // Clamped on either side, so it lands exactly: from 0.99 towards 1 with step 1/60 the result
    // is 1. A value already at the target stays there.
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}
