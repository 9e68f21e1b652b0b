#pragma once
// The named elements of a layout, reached by name for a screen's code: each lookup answers
// null when the layout lacks the element or holds it as another kind, and each setter then
// does nothing, so a screen runs on with a layout that misses an element.
#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"

class guiButton;
class guiCanvas;
class guiLabel;

namespace Elements {

// Label alignments: horizontal 1 left, 0 centred; vertical 1 middle.
constexpr int kLeft = 1;
constexpr int kCentre = 0;
constexpr int kMiddle = 1;

guiButton* button(const LayoutGUI& layout, Tolm::WStringView name);
guiCanvas* canvas(const LayoutGUI& layout, Tolm::WStringView name);
guiLabel* label(const LayoutGUI& layout, Tolm::WStringView name);

void setText(const LayoutGUI& layout, Tolm::WStringView name, const Tolm::WString& text, int hAlign = kCentre,
             int vAlign = kMiddle, bool wrap = true);
void setCaption(const LayoutGUI& layout, Tolm::WStringView name, const Tolm::WString& text, int hAlign = kCentre,
                int vAlign = kMiddle);
void setColour(const LayoutGUI& layout, Tolm::WStringView name, float r, float g, float b);
// Alpha and offset of a button, canvas or label; alone, the alpha keeps the offset.
void setAlpha(const LayoutGUI& layout, Tolm::WStringView name, float alpha);
void setAlphaAndOffset(const LayoutGUI& layout, Tolm::WStringView name, float alpha, float dx, float dy);
// Clicked in the button's last update.
bool clicked(const LayoutGUI& layout, Tolm::WStringView name);
void show(const LayoutGUI& layout, Tolm::WStringView name, int ms);
void hide(const LayoutGUI& layout, Tolm::WStringView name, int ms = 0);
bool isShown(const LayoutGUI& layout, Tolm::WStringView name);

}  // namespace Elements
