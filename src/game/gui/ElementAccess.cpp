/*
 * Looks up a layout's elements by name and passes screen code's calls on to them. Text, captions,
 * colour and clicks go through the typed lookups, which cast what the layout finds. Showing,
 * hiding and the shown query need no cast, because ElementGUI declares them for each kind of
 * element. Queries answer false when nothing fits.
 */
#include "game/gui/ElementAccess.h"

#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"

namespace Elements {

guiButton* button(const LayoutGUI& layout, Tolm::WStringView name) {
    // A missing name is logged by the layout's lookup; an element of another kind gives null here
    // without a log entry.
    return dynamic_cast<guiButton*>(layout.element(name));
}

guiCanvas* canvas(const LayoutGUI& layout, Tolm::WStringView name) {
    return dynamic_cast<guiCanvas*>(layout.element(name));
}

guiLabel* label(const LayoutGUI& layout, Tolm::WStringView name) {
    return dynamic_cast<guiLabel*>(layout.element(name));
}

void setText(const LayoutGUI& layout, Tolm::WStringView name, const Tolm::WString& text, int hAlign, int vAlign,
             bool wrap) {
    if (guiLabel* found = label(layout, name)) found->setText(text, hAlign, vAlign, wrap);
}

void setCaption(const LayoutGUI& layout, Tolm::WStringView name, const Tolm::WString& text, int hAlign,
                int vAlign) {
    if (guiButton* found = button(layout, name)) found->setCaption(text, hAlign, vAlign);
}

void setColour(const LayoutGUI& layout, Tolm::WStringView name, float r, float g, float b) {
    if (guiLabel* found = label(layout, name)) found->setColour(r, g, b);
}

void setAlpha(const LayoutGUI& layout, Tolm::WStringView name, float alpha) {
    // kKeepOffset as the x offset marks the offset as unchanged, so the 0 passed for y is just a
    // filler.
    setAlphaAndOffset(layout, name, alpha, ElementGUI::kKeepOffset, 0.0f);
}

void setAlphaAndOffset(const LayoutGUI& layout, Tolm::WStringView name, float alpha, float dx, float dy) {
    // One lookup serves all three casts, so a missing name is logged once instead of three times.
    // The casts are needed because ElementGUI does not declare setAlphaAndOffset.
    ElementGUI* element = layout.element(name);
    if (auto* found = dynamic_cast<guiButton*>(element)) found->setAlphaAndOffset(alpha, dx, dy);
    if (auto* found = dynamic_cast<guiCanvas*>(element)) found->setAlphaAndOffset(alpha, dx, dy);
    if (auto* found = dynamic_cast<guiLabel*>(element)) found->setAlphaAndOffset(alpha, dx, dy);
}

bool clicked(const LayoutGUI& layout, Tolm::WStringView name) {
    const guiButton* found = button(layout, name);
    return found != nullptr && found->wasClicked();
}

void show(const LayoutGUI& layout, Tolm::WStringView name, int ms) {
    if (ElementGUI* found = layout.element(name)) found->show(ms);
}

void hide(const LayoutGUI& layout, Tolm::WStringView name, int ms) {
    if (ElementGUI* found = layout.element(name)) found->hide(ms);
}

bool isShown(const LayoutGUI& layout, Tolm::WStringView name) {
    ElementGUI* found = layout.element(name);
    return found != nullptr && found->isShown();
}

}  // namespace Elements
