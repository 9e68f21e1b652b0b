/*
 * Checks how SDL events are turned into window message records with a message number, wParam and
 * lParam. The fixture builds synthetic events for one hidden window, pushes them through SDL's
 * real queue and translates whatever comes out. Most cases sit in one table that pairs an event
 * with the exact records it must give, in order. Separate tests cover restoring a window, events
 * that give no record, and the scancode to key code lookup, which needs no window.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/window/SdlMessages.h"

namespace {

using Tolm::MessageRecord;
namespace Msg = Tolm::Msg;

class SdlMessages : public ::testing::Test {
protected:
    // One window serves the whole suite. The events carry its ID, and the records are expected to
    // hold its pointer, so it must exist before any event is built.
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("messages", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
    }
    static void TearDownTestSuite() {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Events left in the queue, such as those from creating the window, would otherwise be
    // translated along with the test's own and add records.
    void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    // Pushes the event through SDL's queue and translates what comes out.
    std::vector<MessageRecord> recordsOf(SDL_Event event) {
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative value on error.
        EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        std::vector<MessageRecord> records;
        // The queue is drained completely and the records pile up in one vector, so a single event
        // may give none, one or several.
        SDL_Event received;
        while (SDL_PollEvent(&received)) Tolm::translateSdlEvent(received, records);
        return records;
    }
    // The modifiers are set in the event itself; pushing it does not change SDL's own keyboard
    // state.
    SDL_Event keyEvent(bool down, SDL_Scancode scancode, uint16_t mod = KMOD_NONE, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        e.key.keysym.mod = mod;
        return e;
    }
    SDL_Event textEvent(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(window_);
        // The event starts zeroed and the last byte is never written, so the text stays terminated
        // even when a long string is cut.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        return e;
    }
    SDL_Event windowEvent(uint8_t kind, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window_);
        e.window.event = kind;
        e.window.data1 = data1;
        e.window.data2 = data2;
        return e;
    }
    // Positive notches mean the wheel was turned away from the user, as the direction is set to
    // normal.
    SDL_Event wheelEvent(int notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(window_);
        e.wheel.y = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        return e;
    }
    SDL_Event buttonEvent(bool down, uint8_t button, int x, int y, uint8_t clicks = 1) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(window_);
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // The buttons are a mask such as SDL_BUTTON_LMASK, not a button number as in buttonEvent.
    SDL_Event motionEvent(int x, int y, uint32_t buttons) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window_);
        e.motion.state = buttons;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    static SDL_Window* window_;
};

SDL_Window* SdlMessages::window_ = nullptr;

constexpr intptr_t kDownFlags = 1;                          // repeat count 1
constexpr intptr_t kAltDownFlags = 1 | (1 << 29);           // Alt held
// The unsigned 1u makes the whole value unsigned, 0xC0000001, so a 64-bit intptr_t holds it
// without sign extension.
constexpr intptr_t kUpFlags = 1 | (1 << 30) | (1u << 31);   // was down, released
constexpr intptr_t kRepeatFlags = 1 | (1 << 30);            // was down already

// An lParam of -1 means that the value is not compared; the wheel rows use it.
struct Expected {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// The expected records are listed in order, and an empty list means that the event must give none.
struct Row {
    const char* name;
    SDL_Event event;
    std::vector<Expected> expected;
};

// Alt makes a key a system key, but Control with Alt does not, though the Alt bit stays in lParam.
// F10 is a system key even without Alt. Backspace, Tab, Enter and Escape also give a character
// record, on the press only.
TEST_F(SdlMessages, EventsBecomeMessageRecords) {
    // Text comes out as UTF-16 units: the four bytes of U+1F600 become 0xD83D and 0xDE00, while a
    // cut-off sequence is dropped and the letter after it kept. The wheel distance is 120 per
    // notch in the high word of wParam, so -2 notches are -240, or 0xFF10 in 16 bits. For the
    // second extra button the high word holds 2.
    const Row rows[] = {
        {"LetterDown", keyEvent(true, SDL_SCANCODE_A), {{Msg::kKeyDown, 'A', kDownFlags}}},
        {"LetterRepeat", keyEvent(true, SDL_SCANCODE_A, KMOD_NONE, true), {{Msg::kKeyDown, 'A', kRepeatFlags}}},
        {"LetterUp", keyEvent(false, SDL_SCANCODE_A), {{Msg::kKeyUp, 'A', static_cast<intptr_t>(kUpFlags)}}},
        {"ArrowDown", keyEvent(true, SDL_SCANCODE_UP), {{Msg::kKeyDown, 0x26, kDownFlags}}},
        {"RightShiftIsShift", keyEvent(true, SDL_SCANCODE_RSHIFT), {{Msg::kKeyDown, 0x10, kDownFlags}}},
        {"AltAlone", keyEvent(true, SDL_SCANCODE_LALT, KMOD_LALT), {{Msg::kSysKeyDown, 0x12, kAltDownFlags}}},
        {"AltChord", keyEvent(true, SDL_SCANCODE_F4, KMOD_LALT), {{Msg::kSysKeyDown, 0x73, kAltDownFlags}}},
        {"AltChordUp", keyEvent(false, SDL_SCANCODE_X, KMOD_RALT),
         {{Msg::kSysKeyUp, 'X', static_cast<intptr_t>(kUpFlags | (1 << 29))}}},
        {"ControlAltIsNotSystem", keyEvent(true, SDL_SCANCODE_Q, KMOD_LALT | KMOD_LCTRL),
         {{Msg::kKeyDown, 'Q', kAltDownFlags}}},
        {"F10", keyEvent(true, SDL_SCANCODE_F10), {{Msg::kSysKeyDown, 0x79, kDownFlags}}},
        {"Backspace", keyEvent(true, SDL_SCANCODE_BACKSPACE), {{Msg::kKeyDown, 8, kDownFlags}, {Msg::kChar, 8, kDownFlags}}},
        {"Tab", keyEvent(true, SDL_SCANCODE_TAB), {{Msg::kKeyDown, 9, kDownFlags}, {Msg::kChar, 9, kDownFlags}}},
        {"Enter", keyEvent(true, SDL_SCANCODE_RETURN), {{Msg::kKeyDown, 13, kDownFlags}, {Msg::kChar, 13, kDownFlags}}},
        {"Escape", keyEvent(true, SDL_SCANCODE_ESCAPE), {{Msg::kKeyDown, 27, kDownFlags}, {Msg::kChar, 27, kDownFlags}}},
        {"EscapeUpTypesNothing", keyEvent(false, SDL_SCANCODE_ESCAPE), {{Msg::kKeyUp, 27, static_cast<intptr_t>(kUpFlags)}}},
        {"KeyWithoutCode", keyEvent(true, SDL_SCANCODE_AUDIOPLAY), {}},
        {"TextAscii", textEvent("hi"), {{Msg::kChar, 'h', 1}, {Msg::kChar, 'i', 1}}},
        {"TextAccented", textEvent("\xC3\xA9"), {{Msg::kChar, 0xE9, 1}}},
        {"TextSurrogatePair", textEvent("\xF0\x9F\x98\x80"), {{Msg::kChar, 0xD83D, 1}, {Msg::kChar, 0xDE00, 1}}},
        {"TextBrokenSequence", textEvent("\xE2\x82" "a"), {{Msg::kChar, 'a', 1}}},
        {"WheelAway", wheelEvent(1), {{Msg::kMouseWheel, 120u << 16, -1}}},
        {"WheelTowardsTwice", wheelEvent(-2), {{Msg::kMouseWheel, 0xFF10u << 16, -1}}},
        {"Move", motionEvent(10, 20, SDL_BUTTON_LMASK), {{Msg::kMouseMove, Msg::kMouseLeft, Tolm::packLParam(10, 20)}}},
        {"LeftDown", buttonEvent(true, SDL_BUTTON_LEFT, 3, 4), {{Msg::kLeftButtonDown, Msg::kMouseLeft, Tolm::packLParam(3, 4)}}},
        {"DoubleClickIsADown", buttonEvent(true, SDL_BUTTON_LEFT, 3, 4, 2),
         {{Msg::kLeftButtonDown, Msg::kMouseLeft, Tolm::packLParam(3, 4)}}},
        {"RightUp", buttonEvent(false, SDL_BUTTON_RIGHT, 5, 6), {{Msg::kRightButtonUp, 0, Tolm::packLParam(5, 6)}}},
        {"MiddleDown", buttonEvent(true, SDL_BUTTON_MIDDLE, 0, 0), {{Msg::kMiddleButtonDown, Msg::kMouseMiddle, 0}}},
        {"SecondExtraDown", buttonEvent(true, SDL_BUTTON_X2, 1, 1),
         {{Msg::kExtraButtonDown, Msg::kMouseExtra2 | (2u << 16), Tolm::packLParam(1, 1)}}},
        {"Close", windowEvent(SDL_WINDOWEVENT_CLOSE), {{Msg::kClose, 0, 0}}},
        {"FocusGained", windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {{Msg::kActivate, Msg::kActive, 0}}},
        {"FocusLost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {{Msg::kActivate, Msg::kInactive, 0}}},
        {"Minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), {{Msg::kSize, Msg::kSizeMinimized, 0}}},
        {"Resized", windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600),
         {{Msg::kSize, Msg::kSizeRestored, Tolm::packLParam(800, 600)}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SDL_Event event = row.event;
        const std::vector<MessageRecord> records = recordsOf(event);
        // The sizes must match before the loop indexes both lists. A mismatch ends the whole test,
        // so later rows do not run.
        ASSERT_EQ(records.size(), row.expected.size());
        for (size_t i = 0; i < records.size(); ++i) {
            // The event held only a window ID, so the translation has to find the window's pointer
            // from it.
            EXPECT_EQ(records[i].window, static_cast<void*>(window_));
            EXPECT_EQ(records[i].message, row.expected[i].message) << "record " << i;
            EXPECT_EQ(records[i].wParam, row.expected[i].wParam) << "record " << i;
            // The wheel's position is the pointer's on the screen, which the test does not set.
            if (row.expected[i].lParam != -1) {
                EXPECT_EQ(records[i].lParam, row.expected[i].lParam) << "record " << i;
            }
        }
    }
}

TEST_F(SdlMessages, RestoreReportsTheCurrentClientSize) {
    // Both data fields of this event are 0, so the expected 64 by 64 can only come from the window
    // itself.
    const std::vector<MessageRecord> records = recordsOf(windowEvent(SDL_WINDOWEVENT_RESTORED));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, Msg::kSize);
    EXPECT_EQ(records[0].wParam, Msg::kSizeRestored);
    EXPECT_EQ(Tolm::lowWordSigned(records[0].lParam), 64);
    EXPECT_EQ(Tolm::highWordSigned(records[0].lParam), 64);
}

TEST_F(SdlMessages, QuitAndUnknownEventsGiveNoRecords) {
    // SDL_QUIT gives nothing, while the window's own close event in the table gives kClose.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(recordsOf(quit).empty());
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    EXPECT_TRUE(recordsOf(user).empty());
}

TEST(SdlMessageTable, LettersDigitsAndFunctionKeysHaveTheirCodes) {
    EXPECT_EQ(Tolm::virtualKeyOf(SDL_SCANCODE_Z), 'Z');
    // SDL numbers the digit keys 1 to 9 and then 0, unlike the character codes, so both ends are
    // checked.
    EXPECT_EQ(Tolm::virtualKeyOf(SDL_SCANCODE_0), '0');
    EXPECT_EQ(Tolm::virtualKeyOf(SDL_SCANCODE_9), '9');
    EXPECT_EQ(Tolm::virtualKeyOf(SDL_SCANCODE_KP_0), 0x60);
    EXPECT_EQ(Tolm::virtualKeyOf(SDL_SCANCODE_F1), 0x70);
    // The codes run on without a gap, 0x70 + 23 = 0x87, although SDL's scancodes for F13 to F24 do
    // not follow directly on F12.
    EXPECT_EQ(Tolm::virtualKeyOf(SDL_SCANCODE_F24), 0x87);
    // Values just outside the scancode range, below and above, must give 0 and not read past a
    // table.
    EXPECT_EQ(Tolm::virtualKeyOf(-1), 0);
    EXPECT_EQ(Tolm::virtualKeyOf(SDL_NUM_SCANCODES), 0);
}

}  // namespace
