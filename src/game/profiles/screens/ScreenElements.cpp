#include "game/profiles/screens/ScreenElements.h"

#include <string>

#include "engine/strings/WideNarrow.h"
#include "game/gui/GuiState.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"
#include "game/state/Localisation.h"

namespace ProfileScreens {

guiButton* button(const LayoutGUI& layout, const Tolm::WString& name) {
    return dynamic_cast<guiButton*>(layout.element(name));
}
guiLabel* label(const LayoutGUI& layout, const Tolm::WString& name) {
    return dynamic_cast<guiLabel*>(layout.element(name));
}
guiCanvas* canvas(const LayoutGUI& layout, const Tolm::WString& name) {
    return dynamic_cast<guiCanvas*>(layout.element(name));
}

void setAlpha(const LayoutGUI& layout, const Tolm::WString& name, float alpha) {
    ElementGUI* element = layout.element(name);
    if (auto* b = dynamic_cast<guiButton*>(element))
        b->setAlphaAndOffset(alpha, kKeepOffset, 0.0f);
    else if (auto* c = dynamic_cast<guiCanvas*>(element))
        c->setAlphaAndOffset(alpha, kKeepOffset, 0.0f);
    else if (auto* l = dynamic_cast<guiLabel*>(element))
        l->setAlphaAndOffset(alpha, kKeepOffset, 0.0f);
}

void setText(const LayoutGUI& layout, const Tolm::WString& name, const Tolm::WString& value, int hAlign, int vAlign,
             bool wrap) {
    if (guiLabel* l = label(layout, name)) l->setText(value, hAlign, vAlign, wrap);
}

void setColour(const LayoutGUI& layout, const Tolm::WString& name, float r, float g, float b) {
    if (guiLabel* l = label(layout, name)) l->setColour(r, g, b);
}

void setCaption(const LayoutGUI& layout, const Tolm::WString& name, const Tolm::WString& value, int hAlign,
                int vAlign) {
    if (guiButton* b = button(layout, name)) b->setCaption(value, hAlign, vAlign);
}

bool clicked(const LayoutGUI& layout, const Tolm::WString& name) {
    const guiButton* b = button(layout, name);
    return b != nullptr && b->wasClicked();
}

void hide(const LayoutGUI& layout, const Tolm::WString& name) {
    if (ElementGUI* element = layout.element(name)) element->hide(0);
}

Tolm::WString numbered(const char16_t* prefix, int value, const char16_t* suffix) {
    return Tolm::WString(prefix) + number(value) + suffix;
}

Tolm::WString number(int value) { return Tolm::widen(std::to_string(value)); }

Tolm::WString text(const Tolm::WString& key) { return Tolm::localisation.text(key); }

bool freshPress(int logicalButton) {
    const PlayerControls* controls = PlayerControls::instance();
    return controls->isDown(kGuiMainPlayer, logicalButton) && !controls->wasDown(kGuiMainPlayer, logicalButton);
}

int mainDeviceType() { return PlayerControls::instance()->deviceType(GameState::instance()->mainPlayerIndex); }

bool focusMode() { return guiFocusMode(-1) == kGuiFocusMode; }

}  // namespace ProfileScreens
