#pragma once
// The controls over real input (PushedInput): SDL events pushed into the program's pump, and
// SDL's virtual game controllers standing for pads.
#include <gtest/gtest.h>

#include "PushedInput.h"

namespace ControlsTest {

class Controls : public ::testing::Test, public PushedInput {
protected:
    static void SetUpTestSuite() { open(); }
    static void TearDownTestSuite() { close(); }
    void SetUp() override { begin(); }
    void TearDown() override { end(); }

    // The logical buttons of the player that are down, as a bit mask.
    static uint32_t downButtons(int player) {
        uint32_t mask = 0;
        for (int b = 0; b < PlayerControls::kButtons; ++b)
            if (PlayerControls::instance()->isDown(player, b)) mask |= 1u << b;
        return mask;
    }
    static uint32_t wasDownButtons(int player) {
        uint32_t mask = 0;
        for (int b = 0; b < PlayerControls::kButtons; ++b)
            if (PlayerControls::instance()->wasDown(player, b)) mask |= 1u << b;
        return mask;
    }
};

inline uint32_t bits(std::initializer_list<int> buttons) {
    uint32_t mask = 0;
    for (int b : buttons) mask |= 1u << b;
    return mask;
}

}  // namespace ControlsTest
