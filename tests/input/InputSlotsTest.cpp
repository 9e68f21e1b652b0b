/*
 * Feeds device, key and touch events through the input queue and checks what the getters report
 * afterwards. A value can be read only once its event is drained, so the tests queue a batch,
 * drain it and then compare. Slots, keys, pointers and view 0 outlive a single test, which is why
 * changes are undone: the fixture disconnects slot 2 and takes the window from view 0, and the
 * tests that use keys or slot 0 release those themselves.
 */
#include <gtest/gtest.h>

#include "render/RenderView.h"
#include "input/Input.h"
#include "input/InputEvents.h"
#include "render/RenderWindow.h"

namespace {

using InputTest::queueConnect;
using InputTest::queueDevice;

// View 0 letterboxes a tall window, so window positions and letterboxed ones differ.
class InputSlots : public ::testing::Test {
protected:
    void SetUp() override {
        InputTest::setViewWindow(window_, 100, 2000);
    }
    void TearDown() override {
        // The disconnect must be drained here as well; left in the queue, it would reach the next
        // test instead.
        queueConnect(2, 0);
        InputTest::drain();
        // window_ is destroyed with the fixture, so view 0 has to let go of it first.
        Tolm::renderViews[0].setWindow(nullptr);
    }
    Tolm_render::RenderWindow window_;
};

TEST_F(InputSlots, DeviceValuesReachTheirGettersAndOtherCodesReadZero) {
    queueConnect(2, Tolm::kDevicePad);
    queueDevice(2, 27, {0.7f});
    queueDevice(2, 30, {0.25f, -0.5f});
    queueDevice(2, 33, {1.0f, 2.0f, 3.0f});
    queueDevice(2, 36, {0.05f, 0.5f, 7.0f});
    // Code 70 gets the same numbers as code 36, so the checks below show that only the latter is
    // converted to the view.
    queueDevice(2, 70, {0.05f, 0.5f, 7.0f});
    queueDevice(2, 35, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Neither of these two events has a place to go: code 79 must read back as 0, and slot 200
    // lies far past slot 8, which is already out of range.
    queueDevice(2, 79, {9.0f, 9.0f, 9.0f});
    queueDevice(200, 27, {9.0f});
    InputTest::drain();

    EXPECT_EQ(Tolm::inputDeviceType(2), 3);
    EXPECT_EQ(Tolm::inputFloat(2, 27), 0.7f);
    EXPECT_EQ(Tolm::inputVec2(2, 30), (Tolm::Vec2{0.25f, -0.5f}));
    EXPECT_EQ(Tolm::inputVec3(2, 33), (Tolm::Vec3{1.0f, 2.0f, 3.0f}));
    float x = 0.0f, y = 0.0f;
    Tolm::renderViews[0].windowToView(0.05f, 0.5f, x, y);
    // If the view mapped 0.05 to itself, the next check would pass even without a conversion.
    ASSERT_NE(x, 0.05f) << "the fixture's view must move positions";
    EXPECT_EQ(Tolm::inputVec3(2, 36), (Tolm::Vec3{x, y, 7.0f})) << "window positions are letterboxed";
    EXPECT_EQ(Tolm::inputVec3(2, 70), (Tolm::Vec3{0.05f, 0.5f, 7.0f}));
    EXPECT_EQ(Tolm::inputVec3X(2, 70), 0.05f);
    const Tolm::Matrix34 m = Tolm::inputMatrix(2, 35);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(m.data()[i], static_cast<float>(i + 1));

    struct Read {
        const char* name;
        float value;
    };
    // Several rows use a getter of the wrong kind on a code that does hold data: code 27 holds
    // 0.7, yet inputVec2 must give 0 for it. The others step outside the slot or code range.
    const Read outOfRange[] = {
        {"FloatCode0", Tolm::inputFloat(2, 0)},          {"FloatCode28", Tolm::inputFloat(2, 28)},
        {"FloatSlotMinus1", Tolm::inputFloat(-1, 27)},   {"FloatSlot8", Tolm::inputFloat(8, 27)},
        {"Vec2Code27", Tolm::inputVec2(2, 27).x},        {"Vec2Code31", Tolm::inputVec2(2, 31).x},
        {"Vec2Slot8", Tolm::inputVec2(8, 30).x},         {"PrevVec2SlotMinus1", Tolm::inputPrevVec2(-1, 30).x},
        {"Vec3Code35", Tolm::inputVec3(2, 35).x},        {"Vec3Code79", Tolm::inputVec3(2, 79).x},
        {"Vec3XSlot99", Tolm::inputVec3X(99, 33)},       {"MatrixCode36", Tolm::inputMatrix(2, 36).m[0][0]},
        {"MatrixSlot8", Tolm::inputMatrix(8, 35).m[0][0]}, {"TypeSlot8", static_cast<float>(Tolm::inputDeviceType(8))},
        {"TypeSlotMinus1", static_cast<float>(Tolm::inputDeviceType(-1))},
    };
    for (const Read& read : outOfRange) EXPECT_EQ(read.value, 0.0f) << read.name;
}

TEST_F(InputSlots, ADisconnectZeroesTheWholeSlotAtOnce) {
    queueConnect(2, Tolm::kDeviceJoystick, 1);
    queueDevice(2, 6, {1.0f});
    queueDevice(2, 28, {0.5f, 0.5f});
    queueDevice(2, 34, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    InputTest::drain();
    ASSERT_EQ(Tolm::inputDeviceType(2), 2);

    // Both events go through one drain in queue order, so the value for code 36 lands in the slot
    // after it was zeroed and survives.
    queueConnect(2, 0);
    queueDevice(2, 36, {0.05f, 0.5f, 1.0f});  // no view any more: stored unchanged
    InputTest::drain();
    EXPECT_EQ(Tolm::inputDeviceType(2), 0);
    EXPECT_EQ(Tolm::inputFloat(2, 6), 0.0f);
    EXPECT_EQ(Tolm::inputVec2(2, 28), (Tolm::Vec2{}));
    EXPECT_EQ(Tolm::inputMatrix(2, 34).m[0][0], 0.0f);
    EXPECT_EQ(Tolm::inputVec3(2, 36), (Tolm::Vec3{0.05f, 0.5f, 1.0f}));
    // The previous value is the one the first drain left, so zeroing the slot does not touch it.
    EXPECT_EQ(Tolm::inputPrevVec2(2, 28), (Tolm::Vec2{0.5f, 0.5f}));
}

TEST(InputQueue, TheDrainStopsAtItsTime) {
    Tolm::InputEvent early, late;
    early.kind = late.kind = Tolm::kInputKey;
    early.key = {'J', 1};
    late.key = {'K', 1};
    early.time = 100;
    late.time = 101;
    Tolm::inputQueue().push(early);
    Tolm::inputQueue().push(late);
    // The limit is inclusive: 'J' at time 100 is taken now, while 'K' at 101 stays queued for the
    // next drain.
    Tolm::drainInputEvents(100);
    EXPECT_EQ(Tolm::keyDown('J'), 1);
    EXPECT_EQ(Tolm::keyDown('K'), 0);
    Tolm::drainInputEvents(101);
    EXPECT_EQ(Tolm::keyDown('K'), 1);
    InputTest::queueKey('J', false);
    InputTest::queueKey('K', false);
    InputTest::drain();
}

}  // namespace

namespace {

// A touch device in slot 0 drives pointers from its codes 37 on: movement counts only between
// two pressed updates.
TEST_F(InputSlots, TouchPointsInSlotZeroDrivePointers) {
    float x0, y0, x1, y1;
    Tolm::renderViews[0].windowToView(0.01f, 0.1f, x0, y0);
    Tolm::renderViews[0].windowToView(0.03f, 0.4f, x1, y1);
    queueConnect(0, Tolm::kDeviceTouch);
    queueDevice(0, 38, {0.0f, 0.0f, 0.0f});  // pointer 1, not pressed
    // The third number is the pressed state. The step from the unpressed (0, 0) to this point does
    // not count, so the delta is only the move from here to the next update.
    queueDevice(0, 38, {0.01f, 0.1f, 1.0f});
    queueDevice(0, 38, {0.03f, 0.4f, 1.0f});
    InputTest::drain();
    EXPECT_EQ(Tolm::pointerButtons(1), 1);
    EXPECT_FLOAT_EQ(Tolm::pointerDeltaX(1), x1 - x0);
    EXPECT_FLOAT_EQ(Tolm::pointerDeltaY(1), y1 - y0);

    queueDevice(0, 38, {0.0f, 0.0f, 0.0f});
    InputTest::drain();
    EXPECT_EQ(Tolm::pointerButtons(1), 0);
    EXPECT_EQ(Tolm::pointerDeltaX(1), 0.0f);
    // TearDown disconnects slot 2 only, so slot 0 is released here.
    queueConnect(0, 0);
    InputTest::drain();
}

}  // namespace
