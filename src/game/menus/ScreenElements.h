#pragma once
// Short ways to the named buttons and labels of a screen's layout; a name the layout lacks
// gives null, and the setters then do nothing.
#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiLabel.h"

namespace ScreenElements {

// Label alignments: horizontal 1 left, 0 centred; vertical 1 middle.
constexpr int kLeft = 1;
constexpr int kCentre = 0;
constexpr int kMiddle = 1;

inline guiButton* button(const LayoutGUI& layout, const Tolm::WString& name) {
    return dynamic_cast<guiButton*>(layout.element(name));
}

inline guiLabel* label(const LayoutGUI& layout, const Tolm::WString& name) {
    return dynamic_cast<guiLabel*>(layout.element(name));
}

// Clicked in the button's last update.
inline bool clicked(const LayoutGUI& layout, const Tolm::WString& name) {
    const guiButton* found = button(layout, name);
    return found != nullptr && found->wasClicked();
}

inline void setText(const LayoutGUI& layout, const Tolm::WString& name, const Tolm::WString& text,
                    int hAlign = kCentre) {
    if (guiLabel* found = label(layout, name)) found->setText(text, hAlign, kMiddle, true);
}

inline void setCaption(const LayoutGUI& layout, const Tolm::WString& name, const Tolm::WString& text) {
    if (guiButton* found = button(layout, name)) found->setCaption(text, kCentre, kMiddle);
}

inline void show(const LayoutGUI& layout, const Tolm::WString& name, int ms) {
    if (ElementGUI* found = layout.element(name)) found->show(ms);
}

inline void hide(const LayoutGUI& layout, const Tolm::WString& name, int ms) {
    if (ElementGUI* found = layout.element(name)) found->hide(ms);
}

inline bool isShown(const LayoutGUI& layout, const Tolm::WString& name) {
    ElementGUI* found = layout.element(name);
    return found != nullptr && found->isShown();
}

}  // namespace ScreenElements
