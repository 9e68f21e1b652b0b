/*
 * Sends pointer, button and key events to an X server through XTest, and reads one window's pixels
 * back as a PNG or a hash. One display connection, opened by the constructor, serves both
 * directions. Text is decoded from UTF-8 and tapped one key symbol at a time. The window is looked
 * up anew by its size on each call, so no window id is kept between calls. Finding no window is an
 * ordinary answer for the caller to handle, while a missing display, extension or key ends the
 * program with status 2.
 */
#include "XInputSender.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace XRoad {

namespace {

void pauseMs(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

// The viewable window of that size among the root's children, searched one level down too.
Window findSizedWindow(Display* display, Window parent, int width, int height, int depth) {
    Window root = 0, ignored = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &ignored, &children, &count) == 0) return 0;
    Window found = 0;
    // XQueryTree lists children from the bottom of the stack to the top, so counting down prefers
    // the topmost match. With a count of 3 the body sees 2, 1, 0, and a count of 0 skips it.
    for (unsigned i = count; i-- > 0 && found == 0;) {
        XWindowAttributes attributes;
        // A child that is not viewable is skipped together with everything below it.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
        if (attributes.width == width && attributes.height == height) {
            found = children[i];
        } else if (depth > 0) {
            found = findSizedWindow(display, children[i], width, height, depth - 1);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The picture of the game's window (the viewable one of that size); null when there is none.
XImage* grabWindow(Display* display, int width, int height) {
    // Depth 1 reaches the root's grandchildren, which is where a window manager that wraps windows
    // in frames puts the game's own window.
    const Window window = findSizedWindow(display, DefaultRootWindow(display), width, height, 1);
    if (window == 0) return nullptr;
    // The caller owns the image and must release it with XDestroyImage.
    return XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                     ZPixmap);
}

bool writeRgbPng(const std::vector<unsigned char>& rgb, int width, int height, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports a later error by jumping back to this setjmp, so creation and write failures
    // share one cleanup. The null test comes first because png_jmpbuf needs a valid png.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // Pictures are written while the game runs: fast over small.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose writes out what is still buffered, so its result decides whether the last bytes
    // reached the file.
    return std::fclose(file) == 0;
}

}  // namespace

XInputSender::XInputSender() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        std::fprintf(stderr, "x-road: no X display\n");
        std::exit(2);
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "x-road: the X server has no XTest extension\n");
        std::exit(2);
    }
}

// The constructor returns only with an open display, so there is no null case here.
XInputSender::~XInputSender() { XCloseDisplay(display_); }

void XInputSender::moveBy(int dx, int dy) {
    XTestFakeRelativeMotionEvent(display_, dx, dy, CurrentTime);
    // Xlib buffers requests; without the flush the move could sit in this process while the caller
    // waits for the game to show it.
    XFlush(display_);
}

void XInputSender::setButton(int button, bool down) {
    // The server keeps the button down until a matching call with down false, so callers must pair
    // the two.
    XTestFakeButtonEvent(display_, static_cast<unsigned>(button), down ? True : False, CurrentTime);
    XFlush(display_);
}

void XInputSender::setKey(const std::string& keyName, bool down) {
    const KeySym symbol = XStringToKeysym(keyName.c_str());
    // Only the key is looked up, not its Shift level: "A" and "a" press the same key, without
    // Shift.
    const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(display_, symbol) : 0;
    if (code == 0) {
        std::fprintf(stderr, "x-road: no key \"%s\"\n", keyName.c_str());
        std::exit(2);
    }
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
}

void XInputSender::tapSymbol(unsigned long symbol, bool shifted) {
    KeyCode code = XKeysymToKeycode(display_, symbol);
    if (code == 0) {
        // A key with no symbols of its own takes this one, on both levels.
        int first = 0, last = 0, perCode = 0;
        XDisplayKeycodes(display_, &first, &last);
        // The table holds perCode symbols for each key code, starting at first. With first 8 and
        // perCode 7, code 10 has entries 14 to 20.
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perCode);
        for (int c = last; c >= first && code == 0; --c) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i) empty = empty && map[(c - first) * perCode + i] == NoSymbol;
            if (empty) code = static_cast<KeyCode>(c);
        }
        XFree(map);
        if (code == 0) {
            std::fprintf(stderr, "x-road: no spare key for the symbol 0x%lx\n", symbol);
            std::exit(2);
        }
        KeySym both[2] = {symbol, symbol};
        XChangeKeyboardMapping(display_, code, 2, both, 1);
        // Waits until the server has handled the change, so the pause below starts with the
        // mapping in place.
        XSync(display_, False);
        // The client reads the new mapping from its MappingNotify event.
        pauseMs(100);
        shifted = false;
    }
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    // Shift goes down before the key and comes up after it, so that it covers the whole tap.
    if (shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XFlush(display_);
    // Holds the key between press and release; the equal pause at the end parts it from the next
    // tap. Ten characters thus take at least 0.8 s.
    pauseMs(40);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
    XFlush(display_);
    pauseMs(40);
}

void XInputSender::typeText(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        unsigned codePoint = lead;
        if ((lead & 0xE0) == 0xC0 && at + 1 < text.size()) {
            // Joins five bits of the lead byte with six of the next: C3 A9 gives 3 << 6 | 0x29 =
            // 0xE9.
            codePoint = (lead & 0x1Fu) << 6 | (static_cast<unsigned char>(text[at + 1]) & 0x3Fu);
            at += 2;
        } else {
            ++at;
        }
        // Control characters are refused, a tab (0x09) included, and so is what lies past Latin-1:
        // C4 80 decodes to 0x100. Characters before the refused one have already been typed.
        if (codePoint < 0x20 || codePoint > 0xFF) {
            std::fprintf(stderr, "x-road: cannot type U+%04X\n", codePoint);
            std::exit(2);
        }
        // Latin-1 key symbols are the letters' code points; an ASCII capital is its small
        // letter's key with Shift.
        const bool capital = codePoint < 0x80 && std::isupper(static_cast<int>(codePoint)) != 0;
        // "Q" (0x51) goes out as 0x71 with Shift, while 0xC9, a capital outside ASCII, goes out as
        // its own symbol without Shift.
        tapSymbol(capital ? static_cast<unsigned long>(std::tolower(static_cast<int>(codePoint))) : codePoint, capital);
    }
}

bool XInputSender::windowPlace(int width, int height, int& x, int& y, int& screenWidth, int& screenHeight) {
    const Window root = DefaultRootWindow(display_);
    const Window window = findSizedWindow(display_, root, width, height, 1);
    if (window == 0) return false;
    Window child = 0;
    // Maps the window's own corner (0, 0) to root coordinates, which holds however deep the window
    // is nested.
    if (!XTranslateCoordinates(display_, window, root, 0, 0, &x, &y, &child)) return false;
    screenWidth = DisplayWidth(display_, DefaultScreen(display_));
    screenHeight = DisplayHeight(display_, DefaultScreen(display_));
    return true;
}

bool XInputSender::saveWindowPicture(int width, int height, const std::string& path,
                                     std::vector<unsigned char>* rgbOut) {
    XImage* image = grabWindow(display_, width, height);
    if (image == nullptr) return false;
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    size_t at = 0;
    // In this layout a row can be read straight as 32-bit pixels; any other goes through the
    // slower XGetPixel call for each pixel.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                        image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    for (int y = 0; y < height; ++y) {
        // Rows are bytes_per_line apart, which may be more than the pixels need.
        const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line);
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = direct ? row[x] : XGetPixel(image, x, y);
            // With the masks tested above, the pixel 0x336699 is stored as 0x33, 0x66, 0x99.
            rgb[at++] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
            rgb[at++] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
            rgb[at++] = static_cast<unsigned char>(pixel & image->blue_mask);
        }
    }
    XDestroyImage(image);
    const bool written = writeRgbPng(rgb, width, height, path);
    // Moved out only after the PNG writer has read it. The caller gets the pixels even when
    // writing failed.
    if (rgbOut != nullptr) *rgbOut = std::move(rgb);
    return written;
}

uint64_t XInputSender::windowChecksum(int width, int height) {
    XImage* image = grabWindow(display_, width, height);
    if (image == nullptr) return 0;
    // FNV-1a over 64-bit words of each row's pixels.
    uint64_t hash = 14695981039346656037ull;
    // Counts pixel bytes only, so padding at a row's end cannot change the hash.
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(image->bits_per_pixel / 8);
    for (int y = 0; y < height; ++y) {
        const char* row = image->data + static_cast<ptrdiff_t>(y) * image->bytes_per_line;
        for (size_t at = 0; at + 8 <= rowBytes; at += 8) {
            uint64_t word = 0;
            // Copying avoids reading the char data through a pointer of another type; the loop's
            // bound keeps all 8 bytes inside the row.
            std::memcpy(&word, row + at, 8);
            hash = (hash ^ word) * 1099511628211ull;
        }
    }
    XDestroyImage(image);
    // Setting the lowest bit keeps a real picture's result from being 0, the answer for no window,
    // at the cost of that one bit.
    return hash | 1;
}

}  // namespace XRoad
