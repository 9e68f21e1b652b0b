#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <vector>

#include "input/Devices.h"
#include "input/Input.h"
#include "input/JoystickEffects.h"
#include "input/InputTestClock.h"

namespace {

// SDL's virtual joysticks stand for pads (typed as game controllers, which SDL maps by itself)
// and for plain joysticks. Their rumble callback records what reaches the device.
struct VirtualDevice {
    // SDL's instance id, which stays with the device while its index shifts as others come and go.
    SDL_JoystickID id = -1;
    SDL_Joystick* handle = nullptr;  // the test's own, to set values
    // Low and high motor strengths, 0 to 65535, in the order the calls arrived; tests mostly look
    // at the last one.
    std::vector<std::pair<uint16_t, uint16_t>> rumbles;
};

// Called by SDL with the pointer given in desc.userdata, so each call lands in the record of its
// own device. Returning 0 tells SDL that the rumble succeeded.
int recordRumble(void* userdata, Uint16 low, Uint16 high) {
    static_cast<VirtualDevice*>(userdata)->rumbles.emplace_back(low, high);
    return 0;
}

class InputDevices : public ::testing::Test {
protected:
    // Runs once for the suite, so the library's input and the test clock stay set up from test to
    // test; only devices are cleared in between.
    static void SetUpTestSuite() {
        ASSERT_TRUE(Tolm::initDirectInput()) << SDL_GetError();
        InputTest::install();
    }
    // The devices go first and a pump lets the library notice, then it closes what it still holds.
    // The last pump handles what the closing left behind before the next test starts.
    void TearDown() override {
        for (auto& device : devices_)
            if (device.handle != nullptr) detach(device);
        pump();
        Tolm::closeInputDevices();
        pump();
    }

    // The returned reference, like the pointer given to SDL, points into devices_. It stays valid
    // only while the list doesn't grow past the 16 reserved, so a test may attach at most 16
    // devices in all. Detached devices keep their entry, so devices_[n] is the nth one attached.
    VirtualDevice& attach(SDL_JoystickType type, uint16_t vendor = 0x1234, uint16_t product = 0x5678) {
        devices_.reserve(16);  // the callbacks keep pointers into the list
        VirtualDevice& device = devices_.emplace_back();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        const bool pad = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        // A pad gets SDL's full controller layout, in which the D-pad is four buttons and needs no
        // hat. A plain stick gets 4 axes, 18 buttons and one hat, as many as the joystick test
        // below walks through.
        desc.naxes = pad ? SDL_CONTROLLER_AXIS_MAX : 4;
        desc.nbuttons = pad ? SDL_CONTROLLER_BUTTON_MAX : 18;
        desc.nhats = pad ? 0 : 1;
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = pad ? "virtual pad" : "virtual stick";
        desc.userdata = &device;
        desc.Rumble = &recordRumble;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        // The index is good only until the device list changes, so the lasting instance id is
        // taken from it at once.
        device.id = SDL_JoystickGetDeviceInstanceID(index);
        device.handle = SDL_JoystickOpen(index);
        EXPECT_NE(device.handle, nullptr) << SDL_GetError();
        return device;
    }
    // Closes the test's handle and removes the device from SDL, but leaves its entry in devices_.
    // The null handle tells TearDown that this one is already gone. The library learns of it at
    // the next pump.
    static void detach(VirtualDevice& device) {
        SDL_JoystickClose(device.handle);
        device.handle = nullptr;
        // Detaching needs the current index, which may have moved since attach, so it is looked up
        // again by instance id.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == device.id) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0) << SDL_GetError();
                return;
            }
        }
    }
    // One pump, far enough on that the once-a-second look for pads always happens.
    static void pump(uint64_t micros = 1500000) {
        // The clock moves before the poll, so the poll sees the new time. The default of 1.5
        // seconds exceeds the one-second interval; tests of timing pass smaller steps.
        InputTest::now += micros;
        Tolm::pumpInput();
    }
    // Packs the device types of all slots into one decimal number, slot 0 as the leftmost digit: 3
    // is a pad, 2 a joystick, 0 empty. One pad in slot 0 of eight gives 30000000. An empty slot 0
    // drops the leading digit, so 02223330 is written 2223330.
    static int deviceTypes() {
        int types = 0;
        for (int slot = 0; slot < Tolm::kInputSlots; ++slot) types = types * 10 + Tolm::inputDeviceType(slot);
        return types;
    }

    std::vector<VirtualDevice> devices_;
};

TEST_F(InputDevices, APadConnectsAsAPadAndNeverAlsoAsAJoystick) {
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    pump();
    // A second poll gives the joystick path its chance too; the pad taking another slot there
    // would show as a second digit.
    pump();
    EXPECT_EQ(deviceTypes(), 30000000);
}

TEST_F(InputDevices, WithNothingConnectedPadsAreLookedForOnceASecond) {
    pump();  // looks, finds nothing
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    // Counted from the look in the first pump, these polls come at 0.4 and 0.8 seconds, too early
    // for another look. The third comes at 1.2 seconds and finds the pad.
    pump(400000);
    pump(400000);
    EXPECT_EQ(Tolm::inputDeviceType(0), 0);
    pump(400000);
    EXPECT_EQ(Tolm::inputDeviceType(0), 3);
}

TEST_F(InputDevices, APadTakesTheLowestFreeSlotFromItsOwnIndex) {
    for (int i = 0; i < 3; ++i) attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    pump();
    EXPECT_EQ(deviceTypes(), 33300000);
}

// A pad starts its search at the slot equal to its own pad index and goes upwards. With sticks in
// slots 0 to 3, pad 0 passes over them to slot 4 and pad 1 goes to slot 5.
TEST_F(InputDevices, APadWhoseOwnSlotIsTakenLooksAboveItNotBelow) {
    for (int i = 0; i < 4; ++i) attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    pump();
    EXPECT_EQ(deviceTypes(), 22223300);
    detach(devices_[0]);
    pump();
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);  // pad 2: slot 0 is free but below it
    pump();
    // Slot 0 stays empty and the new pad lands in slot 6, so the digits are 02223330.
    EXPECT_EQ(deviceTypes(), 2223330);
}

// A pad pulled and one plugged before the next pump (a loose cable, a pad swapped quickly)
// ends as if a pump had come between: the new pad takes the pad record and the slot the old one
// left, and is the same player.
TEST_F(InputDevices, APadPluggedInThePumpAnotherLeftTakesItsPlace) {
    VirtualDevice& first = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    SDL_JoystickSetVirtualButton(first.handle, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    pump();
    ASSERT_EQ(deviceTypes(), 30000000);
    ASSERT_EQ(Tolm::inputFloat(0, 9), 1.0f);

    // No pump runs between the detach and the attach, so the library meets the removal and the
    // arrival in the same poll.
    detach(first);
    VirtualDevice& second = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    SDL_JoystickSetVirtualButton(second.handle, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    pump();
    EXPECT_EQ(deviceTypes(), 30000000);
    // Code 9 is the A button held on the old pad and code 7 the B button held on the new one.
    // Reading 0 and 1 shows that the slot's values were replaced, not merged.
    EXPECT_EQ(Tolm::inputFloat(0, 9), 0.0f) << "the old pad's button";
    EXPECT_EQ(Tolm::inputFloat(0, 7), 1.0f);
    pump();
    EXPECT_EQ(deviceTypes(), 30000000);

    // Its rumble reaches the new pad.
    Tolm::rumble(0, 1, 1.0f, 1.0f);
    ASSERT_FALSE(second.rumbles.empty());
    // Motor 1 is the high-frequency one, the second of the pair, and full strength is 65535.
    EXPECT_EQ(second.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 65535}));
}

// Vendor and product must both match for a joystick to be skipped. The two later sticks each
// differ from the first in just one of the two numbers, and both connect.
TEST_F(InputDevices, AJoystickConnectsAsAJoystickUnlessItIsTheSkippedProduct) {
    attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 0x054C, 0x03D5);
    pump();
    EXPECT_EQ(deviceTypes(), 0);
    attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 0x054C, 0x03D6);
    attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 0x054D, 0x03D5);
    pump();
    pump();
    EXPECT_EQ(deviceTypes(), 22000000);
}

TEST_F(InputDevices, ANinthDeviceWaitsForTheSlotTheNextOneToLeaveFrees) {
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    // Pumping before the sticks are attached settles the pads in slots 0 and 1; the six sticks
    // then fill slots 2 to 7.
    pump();
    for (int i = 0; i < 6; ++i) attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    pump();
    EXPECT_EQ(deviceTypes(), 33222222);

    VirtualDevice& ninth = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    // The button is held while the device waits without a slot. It must show in no slot yet, but
    // must be read as pressed once the device gets one.
    SDL_JoystickSetVirtualButton(ninth.handle, 0, SDL_PRESSED);
    pump();
    pump();
    EXPECT_EQ(deviceTypes(), 33222222);
    for (int slot = 0; slot < Tolm::kInputSlots; ++slot) EXPECT_EQ(Tolm::inputFloat(slot, 6), 0.0f) << slot;

    detach(devices_[1]);  // the pad in slot 1
    pump();
    // The freed slot 1 goes from a pad to the waiting joystick within the same pump, so no digit
    // reads 0.
    EXPECT_EQ(deviceTypes(), 32222222);
    EXPECT_EQ(Tolm::inputFloat(1, 6), 1.0f) << "the ninth device's button 0";
}

TEST_F(InputDevices, APadFindingEverySlotTakenConnectsWhenOneFrees) {
    for (int i = 0; i < 8; ++i) attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    pump();
    pump();
    EXPECT_EQ(deviceTypes(), 22222222);
    detach(devices_[3]);
    pump();
    // The pad has index 0, so its search from slot 0 upwards can reach the freed slot 3.
    EXPECT_EQ(deviceTypes(), 22232222);
}

// Each pump keeps the last values as the previous copy before new ones take effect. After the
// detach the current stick reads zero while the previous one still reads 0.5, and one pump later
// both are zero. Code that compares the two thus sees the controls being let go.
TEST_F(InputDevices, DetachingEmptiesTheSlotWhileThePreviousCopyKeepsItsValues) {
    VirtualDevice& pad = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    // Stick values are divided by 32768, so 16384 gives exactly 0.5 and can be compared without a
    // tolerance.
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    pump();
    pump();
    ASSERT_EQ(Tolm::inputVec2(0, 29), (Tolm::Vec2{0.5f, 0.0f}));

    detach(pad);
    pump();
    EXPECT_EQ(Tolm::inputDeviceType(0), 0);
    EXPECT_EQ(Tolm::inputVec2(0, 29), (Tolm::Vec2{}));
    EXPECT_EQ(Tolm::inputFloat(0, 9), 0.0f);
    EXPECT_EQ(Tolm::inputPrevVec2(0, 29), (Tolm::Vec2{0.5f, 0.0f}));
    pump();
    EXPECT_EQ(Tolm::inputPrevVec2(0, 29), (Tolm::Vec2{}));
}

// The codes 1..27 that read 1.0, as a bit mask.
uint32_t pressedCodes(int slot) {
    uint32_t mask = 0;
    // Stops before codes 28 to 30, which hold stick pairs and are read with inputVec2. The
    // comparison is with exactly 1.0, so a half-pulled trigger sets no bit.
    for (int code = 1; code < 28; ++code)
        if (Tolm::inputFloat(slot, code) == 1.0f) mask |= 1u << code;
    return mask;
}

// Builds the expected mask for pressedCodes: bits({2, 4}) is 4 + 16 = 20.
uint32_t bits(std::initializer_list<int> codes) {
    uint32_t mask = 0;
    for (int code : codes) mask |= 1u << code;
    return mask;
}

TEST_F(InputDevices, PadButtonsAndAxesReachTheirCodes) {
    VirtualDevice& pad = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    pump();
    const std::pair<SDL_GameControllerButton, int> buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 2}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 3},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 4},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 5},
        {SDL_CONTROLLER_BUTTON_X, 6},         {SDL_CONTROLLER_BUTTON_B, 7},
        {SDL_CONTROLLER_BUTTON_Y, 8},         {SDL_CONTROLLER_BUTTON_A, 9},
        {SDL_CONTROLLER_BUTTON_BACK, 14},     {SDL_CONTROLLER_BUTTON_START, 15},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 16}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 17},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 20},    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 21},
    };
    for (const auto& [button, code] : buttons) {
        SCOPED_TRACE(code);
        SDL_JoystickSetVirtualButton(pad.handle, button, SDL_PRESSED);
        pump();
        // Comparing the whole mask shows both that the button reached its code and that no other
        // code was set along with it.
        EXPECT_EQ(pressedCodes(0), bits({code}));
        SDL_JoystickSetVirtualButton(pad.handle, button, SDL_RELEASED);
        pump();
        EXPECT_EQ(pressedCodes(0), 0u);
    }

    // Sticks keep SDL's direction, with down positive: 16384 on the y axis reads 0.5. The negative
    // end, -32768, gives exactly -1. A trigger reaches 1.0 at 32767, its largest value.
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_LEFTY, 16384);  // down
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_RIGHTX, 8192);
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_RIGHTY, -16384);
    SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    pump();
    EXPECT_EQ(Tolm::inputVec2(0, 29), (Tolm::Vec2{-1.0f, 0.5f}));
    EXPECT_EQ(Tolm::inputVec2(0, 30), (Tolm::Vec2{0.25f, -0.5f}));
    EXPECT_EQ(Tolm::inputFloat(0, 18), 1.0f);
    EXPECT_EQ(Tolm::inputFloat(0, 19), 0.0f);
}

TEST_F(InputDevices, JoystickButtonsHatAndAxesReachTheirCodes) {
    VirtualDevice& stick = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    pump();
    // Indexed by SDL button number: button 0 reaches code 6, button 1 code 9, and so on. The codes
    // are shared with the pads, but the D-pad codes 2 to 5 are missing here because the hat
    // supplies them.
    const int buttonCodes[18] = {6, 9, 7, 8, 16, 17, 18, 19, 14, 15, 20, 21, 22, 23, 24, 25, 26, 27};
    for (int button = 0; button < 18; ++button) {
        SCOPED_TRACE(button);
        SDL_JoystickSetVirtualButton(stick.handle, button, SDL_PRESSED);
        pump();
        EXPECT_EQ(pressedCodes(0), bits({buttonCodes[button]}));
        SDL_JoystickSetVirtualButton(stick.handle, button, SDL_RELEASED);
        pump();
        EXPECT_EQ(pressedCodes(0), 0u);
    }

    // A diagonal sets both of its direction codes, and the centre clears all four. The hat moves
    // straight from one position to the next, so a code left over from the last one would fail the
    // comparison.
    const std::pair<uint8_t, uint32_t> hats[] = {
        {SDL_HAT_UP, bits({4})},           {SDL_HAT_RIGHTUP, bits({4, 3})},  {SDL_HAT_RIGHT, bits({3})},
        {SDL_HAT_RIGHTDOWN, bits({3, 5})}, {SDL_HAT_DOWN, bits({5})},        {SDL_HAT_LEFTDOWN, bits({2, 5})},
        {SDL_HAT_LEFT, bits({2})},         {SDL_HAT_LEFTUP, bits({2, 4})},   {SDL_HAT_CENTERED, 0},
    };
    for (const auto& [hat, codes] : hats) {
        // The cast makes the trace print a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(hat));
        SDL_JoystickSetVirtualHat(stick.handle, 0, hat);
        pump();
        EXPECT_EQ(pressedCodes(0), codes);
    }

    // The first two axes reach code 28 and the next two code 29, while a pad's sticks use 29 and
    // 30. Code 30 therefore stays zero for a four-axis stick.
    const int16_t axes[4] = {-32768, 16384, 8192, -16384};
    for (int a = 0; a < 4; ++a) SDL_JoystickSetVirtualAxis(stick.handle, a, axes[a]);
    pump();
    EXPECT_EQ(Tolm::inputVec2(0, 28), (Tolm::Vec2{-1.0f, 0.5f}));
    EXPECT_EQ(Tolm::inputVec2(0, 29), (Tolm::Vec2{0.25f, -0.5f}));
    EXPECT_EQ(Tolm::inputVec2(0, 30), (Tolm::Vec2{}));
}

// A press SDL saw begin and end between two polls (its state already up again when the pump
// polls) is reported by that poll and let go by the next: one press, as a held one gives.
TEST_F(InputDevices, APressLetGoBetweenTwoPollsIsReportedByThePollOnce) {
    VirtualDevice& pad = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    VirtualDevice& stick = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    pump();
    // The slots are found by device type, so the cases below don't depend on which of the two
    // devices connects first.
    int padSlot = -1, stickSlot = -1;
    for (int slot = 0; slot < Tolm::kInputSlots; ++slot) {
        if (Tolm::inputDeviceType(slot) == Tolm::kDevicePad) padSlot = slot;
        if (Tolm::inputDeviceType(slot) == Tolm::kDeviceJoystick) stickSlot = slot;
    }
    ASSERT_GE(padSlot, 0);
    ASSERT_GE(stickSlot, 0);
    struct Case {
        const char* name;
        int slot;
        int code;
        // Sets the control down or up on the virtual device only; SDL and the library see it at
        // their next update.
        std::function<void(bool down)> press;
    };
    const Case cases[] = {
        {"PadA", padSlot, 9,
         [&](bool down) { SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_A, down); }},
        {"PadDpadLeft", padSlot, 2,
         [&](bool down) { SDL_JoystickSetVirtualButton(pad.handle, SDL_CONTROLLER_BUTTON_DPAD_LEFT, down); }},
        {"PadRightTrigger", padSlot, 19,
         [&](bool down) { SDL_JoystickSetVirtualAxis(pad.handle, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, down ? 32767 : 0); }},
        {"StickButton", stickSlot, 6, [&](bool down) { SDL_JoystickSetVirtualButton(stick.handle, 0, down); }},
        {"StickHatUp", stickSlot, 4,
         [&](bool down) { SDL_JoystickSetVirtualHat(stick.handle, 0, down ? SDL_HAT_UP : SDL_HAT_CENTERED); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SDL takes each change as it comes, between the game's polls.
        c.press(true);
        // Needed between the two changes: a virtual device only stores its latest value until SDL
        // updates, so without this pump the release would overwrite the press and no event would
        // tell of it.
        SDL_PumpEvents();
        c.press(false);
        SDL_PumpEvents();
        pump();
        EXPECT_EQ(pressedCodes(c.slot), bits({c.code})) << "the press is lost";
        // The next poll must drop the press by itself, as no further change comes from the device.
        pump();
        EXPECT_EQ(pressedCodes(c.slot), 0u);
    }
}

// For a pad, a time of 0 means the rumble ends at the next poll, even one microsecond later. A
// negative time means an hour.
TEST_F(InputDevices, PadRumbleRunsForItsTimeAndNegativeTimesForAnHour) {
    VirtualDevice& pad = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    pump();
    Tolm::rumble(0, 0, 1.0f, 0.0f);
    ASSERT_FALSE(pad.rumbles.empty());
    EXPECT_EQ(pad.rumbles.back(), (std::pair<uint16_t, uint16_t>{65535, 0}));
    pump(1);
    EXPECT_EQ(pad.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 0}));

    Tolm::rumble(0, 1, 0.5f, -1.0f);
    // Half strength is 0.5 * 65535 = 32767.5, cut down to 32767.
    EXPECT_EQ(pad.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 32767}));
    for (int i = 0; i < 70; ++i) pump(1000000);  // well past SDL's 65.5 s for one request
    EXPECT_EQ(pad.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 32767}));
    // Moves the clock on by an hour without polling, so the single pump after it is the one that
    // finds the time used up.
    InputTest::now += 3600ull * 1000000;
    pump(1);
    EXPECT_EQ(pad.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 0}));
}

// For a joystick without haptic effects, a time of 0 means until stopped, unlike for a pad.
// Strength 0 stops the motor at once, without waiting for a pump and whatever time is given.
TEST_F(InputDevices, JoystickRumbleRunsUntilStoppedOrForItsTime) {
    VirtualDevice& stick = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    pump();
    Tolm::rumble(0, 0, 1.0f, 0.0f);
    ASSERT_FALSE(stick.rumbles.empty());
    EXPECT_EQ(stick.rumbles.back(), (std::pair<uint16_t, uint16_t>{65535, 0}));
    for (int i = 0; i < 5; ++i) pump();
    EXPECT_EQ(stick.rumbles.back(), (std::pair<uint16_t, uint16_t>{65535, 0}));
    Tolm::rumble(0, 0, 0.0f, 5.0f);
    EXPECT_EQ(stick.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 0}));

    Tolm::rumble(0, 1, 0.25f, 2.0f);
    EXPECT_EQ(stick.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 16383}));
    // The two-second rumble is still on at 1.5 seconds and is stopped by the poll at 3 seconds.
    // Its strength is 0.25 * 65535 = 16383.75, cut down to 16383.
    pump();
    EXPECT_EQ(stick.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 16383}));
    pump();
    EXPECT_EQ(stick.rumbles.back(), (std::pair<uint16_t, uint16_t>{0, 0}));
}

// Stands for SDL's haptic interface, which offers no device for virtual joysticks: every
// joystick gets a haptic device, and what reaches its effects is kept.
class RecordedHaptics final : public Tolm::HapticCalls {
public:
    struct Effect {
        // The data last given for this effect, by its creation or by a later update.
        SDL_HapticConstant constant{};
        int updates = 0;
        int runs = 0;
        // Follows the run and stop calls only. It doesn't end by itself when the effect's length
        // has passed.
        bool running = false;
        bool destroyed = false;
    };
    SDL_Haptic* open(SDL_Joystick*) override {
        ++opened;
        // The address of a plain int serves as the handle. It is only compared and passed back, so
        // it must never reach a real SDL haptic function.
        return reinterpret_cast<SDL_Haptic*>(&device);
    }
    int createEffect(SDL_Haptic* haptic, SDL_HapticEffect& effect) override {
        EXPECT_EQ(haptic, reinterpret_cast<SDL_Haptic*>(&device));
        EXPECT_EQ(effect.type, SDL_HAPTIC_CONSTANT);
        effects.push_back({effect.constant});
        // The effect's id is its index in the list. Entries are never removed, so ids stay valid
        // and tests can index effects by them.
        return static_cast<int>(effects.size()) - 1;
    }
    int updateEffect(SDL_Haptic*, int effect, SDL_HapticEffect& data) override {
        EXPECT_EQ(data.type, SDL_HAPTIC_CONSTANT);
        // An unknown id makes at() throw, which fails the test instead of touching memory outside
        // the list.
        effects.at(static_cast<size_t>(effect)).constant = data.constant;
        ++effects.at(static_cast<size_t>(effect)).updates;
        return 0;
    }
    int runEffect(SDL_Haptic*, int effect, Uint32 iterations) override {
        // One iteration is enough, since the duration is carried by the effect's length.
        EXPECT_EQ(iterations, 1u);
        ++effects.at(static_cast<size_t>(effect)).runs;
        effects.at(static_cast<size_t>(effect)).running = true;
        return 0;
    }
    int stopEffect(SDL_Haptic*, int effect) override {
        effects.at(static_cast<size_t>(effect)).running = false;
        return 0;
    }
    // Marks the entry instead of erasing it, which keeps the other ids in place and lets the test
    // check it after the device is gone.
    void destroyEffect(SDL_Haptic*, int effect) override { effects.at(static_cast<size_t>(effect)).destroyed = true; }
    void close(SDL_Haptic*) override { ++closed; }

    // Exists only for its address, which stands in for a haptic handle.
    int device = 0;
    int opened = 0;
    int closed = 0;
    std::vector<Effect> effects;
};

// Puts the recorded calls in SDL's place for one test; the devices opened with them are closed
// with them.
struct RecordedHapticsInPlace {
    RecordedHapticsInPlace() { Tolm::setHapticCalls(&haptics); }
    // The devices must close while the recorder is still in place, as their effects and handles
    // came from it. This destructor runs at the end of the test body, before the fixture's
    // TearDown and before the haptics member is destroyed.
    ~RecordedHapticsInPlace() {
        Tolm::closeInputDevices();
        Tolm::setHapticCalls(nullptr);
    }
    RecordedHaptics haptics;
};

TEST_F(InputDevices, AJoystickWithForceFeedbackPushesWithItsTwoConstantForces) {
    // Declared before any pump, so that the joystick is opened through the recorder.
    RecordedHapticsInPlace inPlace;
    RecordedHaptics& haptics = inPlace.haptics;
    VirtualDevice& stick = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    VirtualDevice& pad = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    pump();
    ASSERT_EQ(deviceTypes(), 23000000);
    EXPECT_EQ(haptics.opened, 1) << "pads keep their rumble";
    ASSERT_EQ(haptics.effects.size(), 2u);
    // Polar directions are in hundredths of a degree, so motor 0 pushes at 0 degrees and motor 1
    // at 90.
    const Sint32 directions[2] = {0, 9000};
    for (int motor = 0; motor < 2; ++motor) {
        SCOPED_TRACE(motor);
        // Both effects are made on connection, at level 0 and not yet running; a rumble later
        // updates and starts them.
        const SDL_HapticConstant& made = haptics.effects[static_cast<size_t>(motor)].constant;
        EXPECT_EQ(made.direction.type, SDL_HAPTIC_POLAR);
        EXPECT_EQ(made.direction.dir[0], directions[motor]);
        EXPECT_EQ(made.length, SDL_HAPTIC_INFINITY);
        EXPECT_EQ(made.level, 0);
        EXPECT_EQ(made.delay, 0);
        EXPECT_EQ(made.button, 0);
        EXPECT_EQ(made.attack_length, 0);
        EXPECT_EQ(made.fade_length, 0);
        EXPECT_FALSE(haptics.effects[static_cast<size_t>(motor)].running);
    }

    struct Push {
        int motor;
        float strength;
        float seconds;
        Sint16 level;     // 10,000 parts of full force, in SDL's units
        Uint32 length;    // milliseconds
    };
    // Strength is capped at 1 and scaled to 32767, with fractions dropped: 0.5 gives 16383 and 2.0
    // gives 32767. Seconds become whole milliseconds, so 0.0105 gives 10, and a time of zero or
    // below runs without end.
    const Push pushes[] = {
        {0, 0.5f, 2.0f, 16383, 2000},
        {1, 0.25f, 0.0f, 8191, SDL_HAPTIC_INFINITY},
        {1, 1.0f, -3.0f, 32767, SDL_HAPTIC_INFINITY},
        {0, 2.0f, 0.0105f, 32767, 10},
    };
    for (const Push& push : pushes) {
        SCOPED_TRACE(push.strength);
        RecordedHaptics::Effect& effect = haptics.effects[static_cast<size_t>(push.motor)];
        // Taken before the call because motors recur in the table; each push must start its effect
        // exactly once more, even if it is already running.
        const int runs = effect.runs;
        Tolm::rumble(0, push.motor, push.strength, push.seconds);
        EXPECT_EQ(effect.constant.level, push.level);
        EXPECT_EQ(effect.constant.length, push.length);
        EXPECT_EQ(effect.constant.direction.dir[0], directions[push.motor]);
        EXPECT_EQ(effect.runs, runs + 1);
        EXPECT_TRUE(effect.running);
    }
    // The polls leave running effects alone; strength 0 stops one.
    const int updates = haptics.effects[0].updates + haptics.effects[1].updates;
    pump();
    pump();
    EXPECT_EQ(haptics.effects[0].updates + haptics.effects[1].updates, updates);
    Tolm::rumble(0, 0, 0.0f, 5.0f);
    EXPECT_FALSE(haptics.effects[0].running);
    EXPECT_TRUE(haptics.effects[1].running);
    EXPECT_TRUE(stick.rumbles.empty()) << "no joystick rumble beside the effects";
    // The pad was never asked to rumble, so at most a stop may have reached it.
    EXPECT_TRUE(pad.rumbles.empty() || pad.rumbles.back() == (std::pair<uint16_t, uint16_t>{0, 0}));

    // Removing the joystick must free both effects and close the haptic device once. This is
    // checked here, before the guard's destructor closes the devices that are left.
    detach(stick);
    pump();
    EXPECT_TRUE(haptics.effects[0].destroyed);
    EXPECT_TRUE(haptics.effects[1].destroyed);
    EXPECT_EQ(haptics.closed, 1);
}

TEST_F(InputDevices, RumbleOnAnEmptySlotOrABadMotorDoesNothing) {
    VirtualDevice& pad = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
    VirtualDevice& stick = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    pump();
    // Counted after connecting, so calls made while the devices were being set up don't matter.
    const size_t padBefore = pad.rumbles.size(), stickBefore = stick.rumbles.size();
    // Slot 5 is empty, and -1 and 8 lie outside the valid 0 to 7. The last two calls name
    // connected slots but motors other than 0 and 1.
    Tolm::rumble(5, 0, 1.0f, 1.0f);
    Tolm::rumble(-1, 0, 1.0f, 1.0f);
    Tolm::rumble(8, 1, 1.0f, 1.0f);
    Tolm::rumble(0, 2, 1.0f, 1.0f);
    Tolm::rumble(1, -1, 1.0f, 1.0f);
    pump();
    EXPECT_EQ(pad.rumbles.size(), padBefore);
    EXPECT_EQ(stick.rumbles.size(), stickBefore);
}

}  // namespace
