// The level viewer on the run folder's sample data, in the real run loop on a fake clock and
// with nobody at the keys: it must get through its loading screen into level 23 and draw it.
// The viewer only ends with the process, so it runs in a child that a close request ends.
// (With the sign-in screen left to a person, the level's first tick stops on it.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "MenusFixture.h"
#include "app/Program.h"
#include "frame/RecordingEngine.h"
#include "game/level/Level.h"
#include "game/menus/profile/SignInModul.h"
#include "game/modes/RunGameMode.h"
#include "game/shell/Campaigns.h"
#include "game/shell/RunMode.h"

namespace MenusTest {
namespace {

using ViewerRunDeathTest = MenusFixture;

int presentsSinceLastCount() {
    int presents = 0;
    for (const auto& call : Tolm::Test::recordingEngineRender()->journal.take())
        if (call.name == "present") ++presents;
    return presents;
}

void endTheRun(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    Tolm::windowProc({nullptr, Tolm::Msg::kClose, 0, 0});
}

TEST_F(ViewerRunDeathTest, ReachesAndDrawsItsLevelWithNobodyAtTheKeys) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto viewer = [] {
        // As the program starts: nobody signed in, and a sign-in screen that waits for a person.
        GameState::instance()->players[0].active = 0;
        SignInModul::instance()->stopAnswering();
        // A development tree that does not exist: nothing to publish, nothing written.
        const char* argv[] = {"tolm", "--editor-root", TOLM_RUN_DIR "/no-development-tree"};
        ASSERT_TRUE(Tolm::readProgramOptions(3, const_cast<char**>(argv)));

        int levelPasses = 0;
        onPass = [&](int pass) {
            Modul* current = Modul::current();
            Level::Level* level = Level::Level::instance();
            if (current == SignInModul::instance()) endTheRun("the sign-in screen waits for a person");
            if (pass > 20000) endTheRun("stalled");
            if (current != level) return;
            if (levelPasses++ == 0) {
                presentsSinceLastCount();
                const PlayerInfo& player = GameState::instance()->players[0];
                std::fprintf(stderr, "level loaded %d, index %d, player 0 active %d in slot %d\n", level->loaded ? 1 : 0,
                             Tolm::currentLevelIndex, player.active, player.profile.slot);
            }
            if (levelPasses == 50) {
                // One presented frame or more on every pass after the first.
                const int presents = presentsSinceLastCount();
                std::fprintf(stderr, "frames while the level ran: %s (%d)\n", presents >= 49 ? "enough" : "too few",
                             presents);
                endTheRun("the level played");
            }
        };
        Tolm::runViewerMode("viewer");
    };
    EXPECT_EXIT(viewer(), testing::ExitedWithCode(0),
                testing::AllOf(testing::HasSubstr("level loaded 1, index 22, player 0 active 1 in slot -1"),
                               testing::HasSubstr("frames while the level ran: enough"),
                               testing::HasSubstr("the level played"), testing::Not(testing::HasSubstr("sign-in")),
                               testing::Not(testing::HasSubstr("stalled"))));
}

}  // namespace
}  // namespace MenusTest
