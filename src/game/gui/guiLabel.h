#pragma once
// A text of a layout, drawn with a named font (or the font record it was built with) in its
// rectangle, moved by its offset.
#include "engine/core/WideString.h"
#include "engine/math/Screen.h"
#include "engine/math/Vector.h"
#include "game/gui/ElementGUI.h"
#include "game/shell/Fonts.h"

class guiLabel : public ElementGUI {
public:
    guiLabel(const Tolm::Rect& rect, Tolm::WStringView fontName);
    guiLabel(const Tolm::Rect& rect, const Tolm::FontRecord& font);

    // Fades; an alpha of exactly 1.0 stays fading in for one more tick.
    void update() override;
    // Without wrap the text box is widened to 2.0 about its centre.
    void draw() override;
    // Alpha 0, no offset, white; the fade state stays.
    void reset() override;
    int loadResources(Modul*) override { return 0; }
    void show(int ms) override;
    bool isShown() override { return fadeState == kShown; }
    bool isHidden() override { return fadeState == kHidden; }
    void hide(int ms) override;

    void setColour(float r, float g, float b);
    Tolm::Vec3 colour() const { return {r_, g_, b_}; }
    // dx -55 keeps the offset.
    void setAlphaAndOffset(float alphaMultiplier, float dx, float dy);
    void setOffset(float dx, float dy);
    // Horizontal 1 left, 0 centred, -1 right; vertical 0 top, 1 middle.
    void setText(const Tolm::WString& text, int hAlign, int vAlign, bool wrap);
    // "!_setText" until a text is set.
    const Tolm::WString& text() const { return textSet_ ? text_ : unsetText(); }
    const Tolm::Rect& rect() const { return rect_; }
    int horizontalAlignment() const { return hAlign_; }
    // The font by name, or the record it was built with.
    const Tolm::WString& fontName() const { return *fontName_; }
    const Tolm::FontRecord* fontRecord() const { return hasFontRecord_ ? &font_ : nullptr; }
    float offsetX() const { return dx_; }
    float offsetY() const { return dy_; }

    float fadeStep = 0.01f;
    float alpha = 0.0f;
    float alphaMultiplier = 1.0f;
    int fadeState = kHidden;

private:
    float r_ = 1.0f, g_ = 1.0f, b_ = 1.0f;
    static const Tolm::WString& unsetText();

    // Held apart from the placeholder, so that a label made and never given a text costs no
    // copy of it.
    Tolm::WString text_;
    bool textSet_ = false;
    const Tolm::WString* fontName_;  // interned
    Tolm::Rect rect_;
    float dx_ = 0.0f, dy_ = 0.0f;
    int hAlign_ = 1;
    int vAlign_ = 1;
    bool wrap_ = false;
    Tolm::FontRecord font_;
    bool hasFontRecord_ = false;
};
