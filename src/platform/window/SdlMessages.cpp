/*
 * Turns SDL events into Windows-style message records. translateSdlEvent picks a helper by event
 * type, and the helper appends its records to the caller's vector: none for an event without a
 * counterpart, several where one event needs them, such as a key that also types a character. Key
 * positions go through a table built on first use. Some details, such as modifier keys and the
 * wheel's pointer position, are not in the event and are asked of SDL during translation, so they
 * describe that moment rather than the event's.
 */
#include "platform/window/SdlMessages.h"

#include <SDL.h>

#include <array>

namespace Tolm {

namespace {

// One table entry for a key whose code does not follow from a run of neighbouring scancodes;
// keyTable() fills the runs by loop.
struct KeyRow {
    SDL_Scancode scancode;
    uint8_t virtualKey;
};

// Virtual-key codes by key position: the codes a US keyboard gives. Left and right modifier
// keys share their generic code, as key messages report them.
constexpr KeyRow kKeyRows[] = {
    {SDL_SCANCODE_BACKSPACE, VKey::kBack}, {SDL_SCANCODE_TAB, VKey::kTab}, {SDL_SCANCODE_RETURN, VKey::kReturn},
    {SDL_SCANCODE_KP_ENTER, VKey::kReturn}, {SDL_SCANCODE_LSHIFT, VKey::kShift}, {SDL_SCANCODE_RSHIFT, VKey::kShift},
    {SDL_SCANCODE_LCTRL, VKey::kControl}, {SDL_SCANCODE_RCTRL, VKey::kControl}, {SDL_SCANCODE_LALT, VKey::kMenu},
    {SDL_SCANCODE_RALT, VKey::kMenu}, {SDL_SCANCODE_PAUSE, 0x13}, {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, VKey::kEscape}, {SDL_SCANCODE_SPACE, VKey::kSpace}, {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22}, {SDL_SCANCODE_END, 0x23}, {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, VKey::kLeft}, {SDL_SCANCODE_UP, VKey::kUp}, {SDL_SCANCODE_RIGHT, VKey::kRight},
    {SDL_SCANCODE_DOWN, VKey::kDown}, {SDL_SCANCODE_PRINTSCREEN, 0x2C}, {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E}, {SDL_SCANCODE_LGUI, 0x5B}, {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D}, {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D}, {SDL_SCANCODE_KP_PERIOD, 0x6E}, {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90}, {SDL_SCANCODE_SCROLLLOCK, 0x91}, {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB}, {SDL_SCANCODE_COMMA, 0xBC}, {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE}, {SDL_SCANCODE_SLASH, 0xBF}, {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDC}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE}, {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

// Indexed by scancode. Entries start at 0, which stays as the mark of a key without a code.
const std::array<uint8_t, SDL_NUM_SCANCODES>& keyTable() {
    static const std::array<uint8_t, SDL_NUM_SCANCODES> table = [] {
        std::array<uint8_t, SDL_NUM_SCANCODES> t{};
        for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = static_cast<uint8_t>('A' + i);
        // SDL orders the digits 1 to 9 and then 0, on the main row and the keypad alike, so 0 is
        // set apart from each loop. Keypad 3, for instance, becomes 0x61 + 2 = 0x63.
        t[SDL_SCANCODE_0] = '0';
        for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<uint8_t>('1' + i);
        t[SDL_SCANCODE_KP_0] = 0x60;
        for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_KP_1 + i] = static_cast<uint8_t>(0x61 + i);
        for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<uint8_t>(VKey::kF1 + i);
        // F13 to F24 are a separate run of scancodes, but their codes carry on from F12, hence the
        // added 12.
        for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F13 + i] = static_cast<uint8_t>(VKey::kF1 + 12 + i);
        for (const KeyRow& row : kKeyRows) t[row.scancode] = row.virtualKey;
        return t;
    }();
    return table;
}

// Null when SDL no longer knows the id; the message is then still sent, with a null window.
void* windowOf(uint32_t windowId) { return SDL_GetWindowFromID(windowId); }

void push(std::vector<MessageRecord>& out, void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    out.push_back({window, message, wParam, lParam});
}

void translateWindowEvent(const SDL_WindowEvent& event, std::vector<MessageRecord>& out) {
    void* window = windowOf(event.windowID);
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        push(out, window, Msg::kClose, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        push(out, window, Msg::kActivate, Msg::kActive, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        push(out, window, Msg::kActivate, Msg::kInactive, 0);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        push(out, window, Msg::kSize, Msg::kSizeMinimized, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
        // These two events carry no size of their own, so the window is asked; the size stays 0 by
        // 0 when the window is gone.
        int width = 0, height = 0;
        if (window != nullptr) SDL_GetWindowSize(static_cast<SDL_Window*>(window), &width, &height);
        push(out, window, Msg::kSize,
             event.event == SDL_WINDOWEVENT_MAXIMIZED ? Msg::kSizeMaximized : Msg::kSizeRestored,
             packLParam(width, height));
        break;
    }
    // SDL reports this for every change of size, whether the user or the program made it. Its
    // companion, the resized event, falls to the default case, so one change does not give two
    // messages.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        push(out, window, Msg::kSize, Msg::kSizeRestored, packLParam(event.data1, event.data2));
        break;
    default:
        break;
    }
}

void translateKeyEvent(const SDL_KeyboardEvent& event, std::vector<MessageRecord>& out) {
    const uint8_t key = virtualKeyOf(event.keysym.scancode);
    // Keys missing from the table give no message at all.
    if (key == 0) return;
    const bool down = event.type == SDL_KEYDOWN;
    const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    const bool control = (event.keysym.mod & KMOD_CTRL) != 0;
    // Alt itself, F10 and Alt chords (not Control+Alt, which types characters) are system keys.
    const bool system = key == VKey::kMenu || key == VKey::kF10 || (alt && !control);
    // Repeat count 1; bit 29 Alt held; bit 30 the key was down before; bit 31 released.
    uint32_t flags = 1;
    if (alt) flags |= 1u << 29;
    // A release counts as down before, so it sets both bits: a fresh press gives 1, a repeat
    // 0x40000001 and a release 0xC0000001, each without Alt.
    if (!down || event.repeat) flags |= 1u << 30;
    if (!down) flags |= 1u << 31;
    const uint32_t message = down ? (system ? Msg::kSysKeyDown : Msg::kKeyDown) : (system ? Msg::kSysKeyUp : Msg::kKeyUp);
    void* window = windowOf(event.windowID);
    push(out, window, message, key, static_cast<intptr_t>(flags));
    // The characters the keyboard translation makes of these keys; text input reports none.
    if (down && !system && (key == VKey::kBack || key == VKey::kTab || key == VKey::kReturn || key == VKey::kEscape))
        push(out, window, Msg::kChar, key, static_cast<intptr_t>(flags));
}

// Decodes the event's UTF-8 and sends one character message per UTF-16 unit. Malformed parts are
// dropped and decoding goes on after them.
void translateText(const SDL_TextInputEvent& event, std::vector<MessageRecord>& out) {
    void* window = windowOf(event.windowID);
    const auto* text = reinterpret_cast<const unsigned char*>(event.text);
    size_t i = 0;
    while (text[i] != 0) {
        const unsigned char lead = text[i];
        uint32_t code;
        int length;
        // The lead byte's high bits give the sequence length, its low bits the top of the code.
        // Bytes C3 A9 start with 3, and the next six bits make it (3 << 6) | 0x29 = 0xE9.
        if (lead < 0x80) {
            code = lead, length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F, length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F, length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07, length = 4;
        } else {
            ++i;  // a stray continuation byte
            continue;
        }
        int taken = 1;
        for (; taken < length; ++taken) {
            const unsigned char next = text[i + taken];
            // The closing zero is not a continuation byte either, so a sequence cut short ends
            // here and the loop does not read beyond the text.
            if ((next & 0xC0) != 0x80) break;
            code = (code << 6) | (next & 0x3F);
        }
        // Only the bytes accepted are skipped; the one that broke a sequence is looked at again as
        // a possible lead byte.
        i += taken;
        // Drops sequences cut short, codes past the Unicode range and lone surrogate halves, which
        // are not characters.
        if (taken < length || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) continue;
        if (code >= 0x10000) {
            // Codes above 0xFFFF need a surrogate pair. For 0x1F600 the remainder is 0xF600: its
            // top bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
            code -= 0x10000;
            push(out, window, Msg::kChar, 0xD800 + (code >> 10), 1);
            push(out, window, Msg::kChar, 0xDC00 + (code & 0x3FF), 1);
        } else {
            push(out, window, Msg::kChar, code, 1);
        }
    }
}

// The caller supplies the buttons, while Shift and Control come from SDL's current state.
uintptr_t mouseFlags(uint32_t buttons) {
    uintptr_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= Msg::kMouseLeft;
    if (buttons & SDL_BUTTON_RMASK) flags |= Msg::kMouseRight;
    if (buttons & SDL_BUTTON_MMASK) flags |= Msg::kMouseMiddle;
    if (buttons & SDL_BUTTON_X1MASK) flags |= Msg::kMouseExtra1;
    if (buttons & SDL_BUTTON_X2MASK) flags |= Msg::kMouseExtra2;
    const SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) flags |= Msg::kMouseShift;
    if (mod & KMOD_CTRL) flags |= Msg::kMouseControl;
    return flags;
}

void translateButton(const SDL_MouseButtonEvent& event, std::vector<MessageRecord>& out) {
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    uint32_t message;
    uintptr_t extra = 0;
    switch (event.button) {
    case SDL_BUTTON_LEFT: message = down ? Msg::kLeftButtonDown : Msg::kLeftButtonUp; break;
    case SDL_BUTTON_RIGHT: message = down ? Msg::kRightButtonDown : Msg::kRightButtonUp; break;
    case SDL_BUTTON_MIDDLE: message = down ? Msg::kMiddleButtonDown : Msg::kMiddleButtonUp; break;
    // Both extra buttons share one message; their number, 1 or 2, goes into the high word of
    // wParam to tell them apart.
    case SDL_BUTTON_X1: message = down ? Msg::kExtraButtonDown : Msg::kExtraButtonUp, extra = 1; break;
    case SDL_BUTTON_X2: message = down ? Msg::kExtraButtonDown : Msg::kExtraButtonUp, extra = 2; break;
    default: return;
    }
    // The flags describe the buttons after this change.
    uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
    // SDL's present state may have moved on since this event was queued, so the bit of the button
    // concerned is set or cleared to agree with the event.
    if (down) {
        buttons |= SDL_BUTTON(event.button);
    } else {
        buttons &= ~SDL_BUTTON(event.button);
    }
    push(out, windowOf(event.windowID), message, mouseFlags(buttons) | (extra << 16), packLParam(event.x, event.y));
}

void translateWheel(const SDL_MouseWheelEvent& event, std::vector<MessageRecord>& out) {
    int notches = event.y;
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    // A purely horizontal scroll has no vertical part and sends nothing.
    if (notches == 0) return;
    void* window = windowOf(event.windowID);
    // The wheel message carries the pointer's screen position.
    int x = 0, y = 0, left = 0, top = 0;
    // The pointer position is relative to the window, so the window's own position is added to get
    // screen coordinates.
    const uint32_t buttons = SDL_GetMouseState(&x, &y);
    if (window != nullptr) SDL_GetWindowPosition(static_cast<SDL_Window*>(window), &left, &top);
    // The delta is cut to 16 bits before it is shifted into the high word. A product of -120
    // becomes 0xFF88; without the cut, its sign bits would spill above that word.
    const uintptr_t delta = static_cast<uint16_t>(static_cast<int16_t>(notches * Msg::kWheelDelta));
    push(out, window, Msg::kMouseWheel, mouseFlags(buttons) | (delta << 16), packLParam(left + x, top + y));
}

}  // namespace

uint8_t virtualKeyOf(int scancode) {
    // The range check keeps any integer from indexing outside the table; 0 again means no code.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return keyTable()[static_cast<size_t>(scancode)];
}

void translateSdlEvent(const SDL_Event& event, std::vector<MessageRecord>& out) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        translateWindowEvent(event.window, out);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        translateKeyEvent(event.key, out);
        break;
    case SDL_TEXTINPUT:
        translateText(event.text, out);
        break;
    case SDL_MOUSEMOTION:
        // A motion event records the buttons held when it happened, so these need not be asked
        // for.
        push(out, windowOf(event.motion.windowID), Msg::kMouseMove, mouseFlags(event.motion.state),
             packLParam(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        translateButton(event.button, out);
        break;
    case SDL_MOUSEWHEEL:
        translateWheel(event.wheel, out);
        break;
    default:
        break;  // SDL's quit event included: the window cannot be closed from outside
    }
}

}  // namespace Tolm
