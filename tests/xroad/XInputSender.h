#pragma once
// The X server as the player's devices: relative pointer moves, button and key presses and
// typed text through the XTest extension, and the game window's picture read back as a PNG.
#include <cstdint>
#include <string>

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
    // Types printable ASCII text, with Shift for capitals. Typed characters queue up in the
    // game, so they need not last a pass each.
    void typeText(const std::string& text);
    // Writes the mapped top-level window of that size as a PNG; false when there is none or
    // the file cannot be written.
    bool saveWindowPicture(int width, int height, const std::string& path);
    // A checksum of the window's pixels, which tells whether two pictures differ; 0 when there
    // is no such window.
    uint64_t windowChecksum(int width, int height);

private:
    _XDisplay* display_ = nullptr;
};

}  // namespace XRoad
