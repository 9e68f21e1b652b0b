// The sample mission's level with its pause menu, played on real input: the mouse and keys
// through SDL's events, the pads on SDL's virtual ones.
#pragma once

#include <string>

#include "OptionsFixture.h"
#include "game/shell/PushedInput.h"

namespace OptionsTest {

class PauseOnRealInputFixture : public OptionsInLevelFixture, public ControlsTest::PushedInput {
protected:
    static void SetUpTestSuite() { open(); }
    static void TearDownTestSuite() { close(); }
    void SetUp() override {
        OptionsInLevelFixture::SetUp();
        begin();
    }
    void TearDown() override {
        end();
        OptionsInLevelFixture::TearDown();
    }

    // Whether the play has gone 3000 passes from startPass without the test ending it: then it
    // has lost its way, so this fails the test and ends the showing screen with "TIMEOUT".
    static bool overran(int startPass, int pass) {
        if (pass - startPass <= 3000) return false;
        Modul* const now = Modul::current();
        ADD_FAILURE() << "still in " << (now != nullptr ? now->name : std::string("nothing")) << " after 3000 passes";
        if (now != nullptr) now->finish(u"TIMEOUT");
        return true;
    }
};

}  // namespace OptionsTest
