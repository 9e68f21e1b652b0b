#pragma once
// The focus side of buttons: focus-mode navigation moves the focus between neighbours.
class Focusable {
public:
    virtual ~Focusable() = default;
    // Taking or losing the focus also stops the current press from moving it on.
    virtual void setFocused(bool focused) = 0;
    virtual bool isFocused() = 0;
    // Enabled and fully shown.
    virtual bool canFocus() = 0;
    // The neighbour in that direction, or null.
    virtual Focusable* left() = 0;
    virtual Focusable* right() = 0;
    virtual Focusable* up() = 0;
    virtual Focusable* down() = 0;
};
