#include "game/menus/MenuElements.h"

#include "engine/core/Log.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/gui/GuiState.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

#include <algorithm>

namespace {

template <class Element>
void logMissing(const LayoutGUI& layout, const std::string& screen, const std::vector<Tolm::WString>& names,
                const char* kind) {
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

guiButton* buttonIn(const LayoutGUI& layout, const Tolm::WString& name) {
    return dynamic_cast<guiButton*>(layout.element(name));
}

guiCanvas* canvasIn(const LayoutGUI& layout, const Tolm::WString& name) {
    return dynamic_cast<guiCanvas*>(layout.element(name));
}

guiLabel* labelIn(const LayoutGUI& layout, const Tolm::WString& name) {
    return dynamic_cast<guiLabel*>(layout.element(name));
}

void setLabelText(const LayoutGUI& layout, const Tolm::WString& name, const Tolm::WString& text, int hAlign,
                  int vAlign, bool wrap) {
    if (guiLabel* label = labelIn(layout, name)) label->setText(text, hAlign, vAlign, wrap);
}

void setButtonCaption(const LayoutGUI& layout, const Tolm::WString& name, const Tolm::WString& text, int hAlign,
                      int vAlign) {
    if (guiButton* button = buttonIn(layout, name)) button->setCaption(text, hAlign, vAlign);
}

void setElementAlpha(const LayoutGUI& layout, const Tolm::WString& name, float alpha) {
    setElementAlphaAndOffset(layout, name, alpha, kKeepOffset, 0.0f);
}

void setElementAlphaAndOffset(const LayoutGUI& layout, const Tolm::WString& name, float alpha, float dx, float dy) {
    ElementGUI* element = layout.element(name);
    if (auto* button = dynamic_cast<guiButton*>(element)) button->setAlphaAndOffset(alpha, dx, dy);
    if (auto* canvas = dynamic_cast<guiCanvas*>(element)) canvas->setAlphaAndOffset(alpha, dx, dy);
    if (auto* label = dynamic_cast<guiLabel*>(element)) label->setAlphaAndOffset(alpha, dx, dy);
}

bool buttonClicked(const LayoutGUI& layout, const Tolm::WString& name) {
    const guiButton* button = buttonIn(layout, name);
    return button != nullptr && button->wasClicked();
}

int mainPlayerDeviceType() {
    return PlayerControls::instance()->deviceType(GameState::instance()->mainPlayerIndex);
}

bool mainPlayerPressed(int button) {
    const PlayerControls& controls = *PlayerControls::instance();
    return controls.isDown(kGuiMainPlayer, button) && !controls.wasDown(kGuiMainPlayer, button);
}

bool mainPlayerBound() {
    return PlayerControls::instance()->deviceBinding(GameState::instance()->mainPlayerIndex).device != -1;
}

float stepToward(float value, float target, float step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}
