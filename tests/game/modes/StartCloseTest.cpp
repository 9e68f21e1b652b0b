// A window manager's close request, sent through a real X server, ends the game's start at once
// with status 0, wherever the start is pumping messages when it comes: before the loading screen
// has run a pass (the start's first keep-alive) and while the loading screen waits for a screen
// to load. Those waits run for seconds on a slow machine or a large window. The start runs in a
// child on the run folder's sample data, with a real X window for its messages; headless there
// is no X server to ask, so the cases skip and the Xvfb step runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "DataHome.h"
#include "MenusFixture.h"
#include "StartScreensRelease.h"
#include "XCloseRequest.h"
#include "app/Program.h"
#include "game/modes/RunGameMode.h"
#include "input/Input.h"

namespace MenusTest {
namespace {

bool underX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver != nullptr && std::strcmp(driver, "x11") == 0 && std::getenv("TOLM_HEADLESS") == nullptr;
}

void sendClose(SDL_Window* window) {
    if (!ModesTest::askToCloseThroughX(window)) {
        std::fprintf(stderr, "the close could not be sent\n");
        std::_Exit(4);
    }
    std::fprintf(stderr, "close sent\n");
}

// SDL has read the close from the X server and holds it for the next poll.
bool closeQueued() {
    SDL_PumpEvents();
    SDL_Event events[64];
    const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
    return false;
}

// A screen the loading screen waits for, whose wait brings the close: it counts as loaded only
// once the close has been taken in, so a wait that goes on after the close returns.
class CloseWhileAwaited : public Counting {
public:
    explicit CloseWhileAwaited(SDL_Window* window) : window_(window) { name = "awaited"; }
    bool isLoaded() override {
        if (!sent_) {
            sendClose(window_);
            sent_ = true;
        }
        return Tolm::closeRequested();
    }

private:
    SDL_Window* window_;
    bool sent_ = false;
};

struct CloseCase {
    const char* name;
    std::function<void(SDL_Window*)> play;
};

const CloseCase kCases[] = {
    {"before the loading screen's first pass",
     [](SDL_Window* window) {
         sendClose(window);
         if (!Tolm::Test::eventually(closeQueued)) {
             std::fprintf(stderr, "the close never reached SDL\n");
             std::_Exit(3);
         }
         Tolm::runGameMode();
     }},
    {"while the loading screen waits for a screen",
     [](SDL_Window* window) {
         CloseWhileAwaited screen(window);
         LoadingModul::loadAndWait(screen);
     }},
};

// In the child: the game's window on the X server, then the case; anything the game does after
// the close says "went on".
void playCase(const CloseCase& entry) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::_Exit(4);
    SDL_Window* window = Tolm::createMainWindow(0x102, 320, 200);
    if (window == nullptr) std::_Exit(4);
    Tolm::setInputWindow(window);
    onPass = [](int) { std::fprintf(stderr, "went on: a screen's pass\n"); };
    entry.play(window);
    std::fprintf(stderr, "went on: the case returned\n");
    std::_Exit(1);
}

class StartCloseDeathTest : public MenusFixture {
protected:
    void TearDown() override {
        ModesTest::releaseStartScreens();
        MenusFixture::TearDown();
    }
};

TEST_F(StartCloseDeathTest, AWindowManagersCloseEndsTheStartAtOnce) {
    if (!underX11()) GTEST_SKIP() << "needs an X server (run under xvfb-run with SDL_VIDEODRIVER=x11)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DataHome home;
    for (const CloseCase& entry : kCases)
        EXPECT_EXIT(playCase(entry), testing::ExitedWithCode(0),
                    testing::AllOf(testing::HasSubstr("close sent"), testing::Not(testing::HasSubstr("went on"))))
            << entry.name;
}

}  // namespace
}  // namespace MenusTest
