#pragma once
// A button of a layout: three state images (NORMAL, OVER, CLICK), an optional caption, and
// input in either navigation mode. In pointer mode the main player's pointer hovers and its
// select button clicks; in focus mode the focused button clicks on select and the direction
// buttons move the focus to a neighbour, with auto-repeat. A button takes input only while
// fully shown, and in either mode no click from a press of select that another button took or
// that was already held when its screen started, until select is let go.
#include <array>
#include <string>

#include "engine/core/WideString.h"
#include "engine/math/Screen.h"
#include "game/gui/ElementGUI.h"
#include "game/gui/Focusable.h"

namespace Tolm {
class Image;
}

class guiButton : public ElementGUI, public Focusable {
public:
    static constexpr int kNormal = 0;
    static constexpr int kOver = 1;
    static constexpr int kClick = 2;
    static constexpr int kStates = 3;
    // Focus moves, as lastMove records them.
    static constexpr int kMovedLeft = 0;
    static constexpr int kMovedRight = 1;
    static constexpr int kMovedUp = 2;
    static constexpr int kMovedDown = 3;

    struct StateImage {
        Tolm::Image* image = nullptr;
        Tolm::Rect rect;
    };

    // The image files and rectangles of the three states, the caption's rectangle and its
    // font (none drawn when empty). The button starts reset.
    guiButton(std::array<std::string, kStates> imagePaths, const Tolm::Rect imageRects[kStates],
              const Tolm::Rect& captionRect, Tolm::WStringView captionFont);

    void update() override;
    void draw() override;
    // Back to hidden, NORMAL, enabled, no neighbours and no offset; the auto-repeat flag, the
    // caption, its font and the colours stay.
    void reset() override;
    // Loads the state images (not mipmapped) and keeps copies of them as loaded.
    int loadResources(Modul* owner) override;
    void show(int ms) override;
    bool isShown() override { return alpha >= 1.0f; }
    bool isHidden() override { return alpha <= 0.0f; }
    void hide(int ms) override;

    void setFocused(bool focused) override;
    bool isFocused() override { return focused; }
    bool canFocus() override { return !disabled && alpha >= 1.0f; }
    Focusable* left() override { return neighbours_[kMovedLeft]; }
    Focusable* right() override { return neighbours_[kMovedRight]; }
    Focusable* up() override { return neighbours_[kMovedUp]; }
    Focusable* down() override { return neighbours_[kMovedDown]; }

    // Not a toggle, and pressed.
    bool isPressed() const { return !toggle && state == kClick; }
    bool wasClicked() const { return clicked; }
    bool isHighlighted() const { return state == kOver; }
    bool lastMoveWasUp() const { return lastMove == kMovedUp; }
    bool lastMoveWasDown() const { return lastMove == kMovedDown; }
    void setCaption(const Tolm::WString& text, int hAlign, int vAlign);
    const Tolm::WString& caption() const { return caption_; }
    // dx -55 keeps the offset.
    void setAlphaAndOffset(float alphaMultiplier, float dx, float dy);
    void setOffset(float dx, float dy);
    void setCaptionAlpha(float value) { captionAlpha_ = value; }
    void setCaptionColour(float r, float g, float b);
    void setAutoRepeat(bool on) { autoRepeat = on; }
    // The image of a state as loaded, and its replacement.
    StateImage originalStateImage(int which) const;
    void setStateImage(int which, const StateImage& image);
    void setFocusLeft(Focusable* neighbour) { neighbours_[kMovedLeft] = neighbour; }
    void setFocusRight(Focusable* neighbour) { neighbours_[kMovedRight] = neighbour; }
    void setFocusUp(Focusable* neighbour) { neighbours_[kMovedUp] = neighbour; }
    void setFocusDown(Focusable* neighbour) { neighbours_[kMovedDown] = neighbour; }
    void setToggle(bool on) { toggle = on; }
    // A toggle shows CLICK when checked, NORMAL when not; other buttons ignore it.
    void setChecked(bool checked);
    bool isChecked() const { return toggle && state == kClick; }
    void enable() { disabled = false; }
    void disable() { disabled = true; }

    float offsetX() const { return dx_; }
    float offsetY() const { return dy_; }
    float crossFade() const { return crossFade_; }

    // -1 none, else the focus move this button made in its last update.
    int lastMove = -1;
    bool disabled = false;
    bool toggle = false;
    bool focused = false;
    bool canMove = false;
    bool clicked = false;
    bool pressedHere = false;
    bool autoRepeat = false;
    int repeatDelay = -1;
    int repeatCount = 0;
    int state = kNormal;
    float alpha = 0.0f;
    float alphaMultiplier = 1.0f;
    float fadeStep = 0.0f;
    // The state each player's pointer gives the button.
    int playerStates[4] = {};

private:
    void updateRepeat(int guiPlayer);
    void handlePointer();
    void handleFocus(int guiPlayer);
    void moveFocus(int guiPlayer);
    // The click's sound (on select's press edge of that player) and flags.
    void click(int player);
    // The state shown: the players' states, a toggle's tick, NORMAL while disabled.
    void settleShownState();

    // A click (fresh or repeated) happened in this update.
    bool clickedNow_ = false;
    Focusable* neighbours_[4] = {};
    std::string imagePaths_[kStates];
    int captionHAlign_ = 0;
    uint8_t captionVAlign_ = 0;
    Tolm::WString caption_;
    const Tolm::WString* captionFont_;  // interned
    Tolm::Rect captionRect_;
    float dx_ = 0.0f, dy_ = 0.0f;
    float crossFade_ = 1.0f;
    float captionAlpha_ = 1.0f;
    float captionR_ = 1.0f, captionG_ = 1.0f, captionB_ = 1.0f;
    StateImage images_[kStates];
    StateImage loadedImages_[kStates];
};
