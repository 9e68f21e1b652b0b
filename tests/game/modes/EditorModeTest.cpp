// The editor's run mode loads the loading screen, with the screens it calls up, and returns
// without running a screen. At its start nobody is signed in and no texts are loaded, so a
// loading screen run there put up a sign-in asking in "NULL" texts and then waited for select:
// the mode never returned.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "MenusFixture.h"
#include "game/modes/RunGameMode.h"

namespace MenusTest {
namespace {

using EditorMode = MenusFixture;

TEST_F(EditorMode, LoadsTheLoadingScreenAndReturnsWithoutRunningAScreen) {
    // As the program starts: nobody signed in, and a sign-in screen that waits for a person.
    GameState::instance()->players[0].active = 0;
    SignInModul::instance()->stopAnswering();
    std::vector<std::string> ran;
    onPass = [&](int) {
        Modul* current = Modul::current();
        ran.push_back(current->name);
        // Whatever runs is ended at once, so that a screen waiting for a person ends the test.
        current->finish(u"");
    };
    Tolm::runEditorMode();
    EXPECT_THAT(ran, testing::IsEmpty());
    for (Modul* screen : std::initializer_list<Modul*>{LoadingModul::instance(), Fade::instance(),
                                                       SignInModul::instance(), NoWiiMoteModul::instance()})
        EXPECT_TRUE(screen->isLoaded()) << screen->name;
}

}  // namespace
}  // namespace MenusTest
