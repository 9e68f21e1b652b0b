#pragma once
// Window messages as records with the numbers the window procedure and the input layer were
// written against: message ids, virtual-key codes, size kinds and mouse key flags keep their
// classic values under names of our own.
#include <cstdint>

namespace Tolm {

struct MessageRecord {
    void* window = nullptr;  // the SDL window
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;

    friend bool operator==(const MessageRecord&, const MessageRecord&) = default;
};

namespace Msg {
constexpr uint32_t kSize = 0x0005;
constexpr uint32_t kActivate = 0x0006;
constexpr uint32_t kClose = 0x0010;
constexpr uint32_t kNonClientLeftButtonDown = 0x00A1;
constexpr uint32_t kKeyDown = 0x0100;
constexpr uint32_t kKeyUp = 0x0101;
constexpr uint32_t kChar = 0x0102;
constexpr uint32_t kSysKeyDown = 0x0104;
constexpr uint32_t kSysKeyUp = 0x0105;
constexpr uint32_t kMouseMove = 0x0200;
constexpr uint32_t kLeftButtonDown = 0x0201;
constexpr uint32_t kLeftButtonUp = 0x0202;
constexpr uint32_t kRightButtonDown = 0x0204;
constexpr uint32_t kRightButtonUp = 0x0205;
constexpr uint32_t kMiddleButtonDown = 0x0207;
constexpr uint32_t kMiddleButtonUp = 0x0208;
constexpr uint32_t kMouseWheel = 0x020A;
constexpr uint32_t kExtraButtonDown = 0x020B;
constexpr uint32_t kExtraButtonUp = 0x020C;
constexpr uint32_t kSizing = 0x0214;
constexpr uint32_t kEnterSizeMove = 0x0231;
constexpr uint32_t kExitSizeMove = 0x0232;

// wParam of kSize.
constexpr uintptr_t kSizeRestored = 0;
constexpr uintptr_t kSizeMinimized = 1;
constexpr uintptr_t kSizeMaximized = 2;
// Low word of wParam of kActivate.
constexpr uintptr_t kInactive = 0;
constexpr uintptr_t kActive = 1;
// Key and button flags in the low word of mouse messages' wParam.
constexpr uintptr_t kMouseLeft = 0x01;
constexpr uintptr_t kMouseRight = 0x02;
constexpr uintptr_t kMouseShift = 0x04;
constexpr uintptr_t kMouseControl = 0x08;
constexpr uintptr_t kMouseMiddle = 0x10;
constexpr uintptr_t kMouseExtra1 = 0x20;
constexpr uintptr_t kMouseExtra2 = 0x40;
// One wheel notch.
constexpr int kWheelDelta = 120;
}  // namespace Msg

namespace VKey {
constexpr uint8_t kBack = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kShift = 0x10;
constexpr uint8_t kControl = 0x11;
constexpr uint8_t kMenu = 0x12;  // Alt
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kSpace = 0x20;
constexpr uint8_t kLeft = 0x25;
constexpr uint8_t kUp = 0x26;
constexpr uint8_t kRight = 0x27;
constexpr uint8_t kDown = 0x28;
constexpr uint8_t kF1 = 0x70;
constexpr uint8_t kF10 = 0x79;
constexpr uint8_t kLeftShift = 0xA0;
}  // namespace VKey

// Two 16-bit halves in one lParam, each kept signed as the classic macros read them back.
constexpr intptr_t packLParam(int low, int high) {
    return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(low)) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16));
}
constexpr int lowWordSigned(intptr_t value) { return static_cast<int16_t>(value & 0xFFFF); }
constexpr int highWordSigned(intptr_t value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

}  // namespace Tolm
