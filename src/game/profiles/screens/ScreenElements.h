#pragma once
// Element access for the profile screens: by name, of the wanted kind, and safe when a layout
// lacks the element (the call does nothing).
#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"

class guiButton;
class guiCanvas;
class guiLabel;

namespace ProfileScreens {

// Keeps an element's offset when its alpha is set.
constexpr float kKeepOffset = -55.0f;

guiButton* button(const LayoutGUI& layout, const Tolm::WString& name);
guiLabel* label(const LayoutGUI& layout, const Tolm::WString& name);
guiCanvas* canvas(const LayoutGUI& layout, const Tolm::WString& name);

// The element's alpha multiplier, whatever its kind, its offset kept.
void setAlpha(const LayoutGUI& layout, const Tolm::WString& name, float alpha);
void setText(const LayoutGUI& layout, const Tolm::WString& name, const Tolm::WString& text, int hAlign, int vAlign,
             bool wrap = true);
void setColour(const LayoutGUI& layout, const Tolm::WString& name, float r, float g, float b);
void setCaption(const LayoutGUI& layout, const Tolm::WString& name, const Tolm::WString& text, int hAlign = 0,
                int vAlign = 1);
bool clicked(const LayoutGUI& layout, const Tolm::WString& name);
void hide(const LayoutGUI& layout, const Tolm::WString& name);

// The name with the number appended: ("LABEL_Rank", 3) gives "LABEL_Rank3".
Tolm::WString numbered(const char16_t* prefix, int number, const char16_t* suffix = u"");
Tolm::WString number(int value);
Tolm::WString text(const Tolm::WString& key);

// A fresh press of the logical button by the main player: down now, up at the previous poll.
bool freshPress(int button);
// The main player's device type.
int mainDeviceType();
bool focusMode();

}  // namespace ProfileScreens
