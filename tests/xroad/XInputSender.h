#pragma once
// The X server as the player's devices: relative pointer moves, button and key presses and
// typed text through the XTest extension, and the game window's picture read back as a PNG.
#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace XRoad {

class XInputSender {
public:
    // Opens $DISPLAY; stops the program when there is no display or no XTest.
    XInputSender();
    ~XInputSender();
    XInputSender(const XInputSender&) = delete;
    XInputSender& operator=(const XInputSender&) = delete;

    void moveBy(int dx, int dy);
    // Presses or releases a pointer button (1 left, 3 right).
    void setButton(int button, bool down);
    // Presses or releases the key of an X key name ("Return", "Escape", "a").
    void setKey(const std::string& keyName, bool down);
    // Types UTF-8 text of Latin-1 letters: ASCII through the keyboard's own keys, with Shift
    // for capitals, any other letter through a spare key given that letter's key symbol, as a
    // keyboard layout with the letter would give it. Typed characters queue up in the game,
    // so they need not last a pass each.
    void typeText(const std::string& text);
    // Where the game window (the viewable one of that size) lies on the root window, and the
    // root's size; false when there is no such window.
    bool windowPlace(int width, int height, int& x, int& y, int& screenWidth, int& screenHeight);
    // Writes the mapped top-level window of that size as a PNG, and hands back its pixels (RGB,
    // rows from the top) when asked; false when there is none or the file cannot be written.
    bool saveWindowPicture(int width, int height, const std::string& path, std::vector<unsigned char>* rgbOut = nullptr);
    // A checksum of the window's pixels, which tells whether two pictures differ; 0 when there
    // is no such window.
    uint64_t windowChecksum(int width, int height);

private:
    // Taps the key of the key symbol, with Shift when asked.
    void tapSymbol(unsigned long symbol, bool shifted);

    _XDisplay* display_ = nullptr;
};

}  // namespace XRoad
