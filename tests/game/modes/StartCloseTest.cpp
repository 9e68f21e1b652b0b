// A window manager's close request, sent through a real X server, ends the game's start at once
// with status 0 whichever of the start's pumps takes it in: a keep-alive, the wait for the
// online services, a screen's image request, the loading screen's wait for a screen, a screen's
// run before its first pass, a pass's input poll and a screen's finish. Those waits and loads
// run for seconds on a slow machine or a large window. Each case arms the close just before
// its pump; the pump hook sends it as that pump begins, so it arrives while that pump runs, and
// anything the game does after it says "went on". The start runs in a child on the run
// folder's sample data, with a real X window for its messages; headless there is no X server
// to ask, so the test skips and the Xvfb step runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DataHome.h"
#include "MenusFixture.h"
#include "StartScreensRelease.h"
#include "XCloseRequest.h"
#include "app/Program.h"
#include "game/modes/RunGameMode.h"
#include "game/profiles/OnlineKit.h"
#include "input/Input.h"

namespace MenusTest {
namespace {

bool underX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver != nullptr && std::strcmp(driver, "x11") == 0 && std::getenv("TOLM_HEADLESS") == nullptr;
}

// In the child: the game's window, and the close a case arms for the next pump.
SDL_Window* closeTarget = nullptr;
bool closeArmed = false;
bool closeSent = false;

// SDL has read the close from the X server and holds it for the pump's poll.
bool closeQueued() {
    SDL_PumpEvents();
    SDL_Event events[64];
    const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
    return false;
}

// The pump hook: the armed close, once.
void sendArmedClose() {
    if (!closeArmed || closeSent) return;
    closeSent = true;
    if (!ModesTest::askToCloseThroughX(closeTarget)) {
        std::fprintf(stderr, "the close could not be sent\n");
        std::_Exit(4);
    }
    if (!Tolm::Test::eventually(closeQueued)) {
        std::fprintf(stderr, "the close never reached SDL\n");
        std::_Exit(3);
    }
    std::fprintf(stderr, "close sent\n");
}

// Anything the game does once the close is in: the pump that took it in let the game go on.
void wentOnIfSent(const char* what) {
    if (!closeSent) return;
    std::fprintf(stderr, "went on: %s\n", what);
    std::_Exit(1);
}

// Its first check stays pending, so the start pumps before it checks again.
class PendingKit : public OfflineKit {
public:
    int availabilityCheckStep() override {
        if (!checked_) {
            checked_ = true;
            closeArmed = true;
            return kPending;
        }
        wentOnIfSent("the online services' next check");
        return kUnavailable;
    }

private:
    bool checked_ = false;
};

// Its load asks for an image, and the load's first pump falls due with the request.
class ImageLoadingScreen : public Counting {
public:
    void loadResources() override {
        closeArmed = true;
        loadImage("data/black.png", false);
        wentOnIfSent("the load after the image's request");
    }
};

// The loading screen waits for it: it counts as loaded once the close has been taken in, so a
// wait that goes on after the close returns.
class AwaitedScreen : public Counting {
public:
    bool isLoaded() override {
        closeArmed = true;
        return Tolm::closeRequested();
    }
};

// Arms as it starts; with the clock moving as it is read, a tick falls due between the start
// and the first pass.
class StartingScreen : public Counting {
public:
    void start() override { closeArmed = true; }
};

// Arms as it draws; the mouse's pointer is held on its picture, so a poll after the pump asks
// for it.
class PolledScreen : public Counting {
public:
    void render() override { closeArmed = true; }
    Tolm::Rect pictureArea() const override {
        wentOnIfSent("the pointers' update after the poll's pump");
        return Counting::pictureArea();
    }
};

// Finishes on its first tick.
class FinishingScreen : public Counting {
public:
    void update() override {
        closeArmed = true;
        finish(u"done");
        wentOnIfSent("the update after its finish");
    }
};

void runScreen(Modul& screen) { screen.run(nullptr, false, false); }

struct CloseCase {
    const char* pump;
    void (*play)();
};

const CloseCase kCases[] = {
    {"the start's first keep-alive",
     [] {
         closeArmed = true;
         Tolm::runGameMode();
     }},
    {"the start's wait for the online services",
     [] {
         PendingKit kit;
         Tolm::setOnlineKitForTests(&kit);
         Tolm::runGameMode();
     }},
    {"a screen's image request",
     [] {
         ImageLoadingScreen screen;
         screen.load();
     }},
    {"the loading screen's wait for a screen",
     [] {
         AwaitedScreen screen;
         LoadingModul::loadAndWait(screen);
     }},
    {"a screen's run before its first pass",
     [] {
         // Half a tick with every read.
         Tolm::setShellClockForTests([] { return now += 5000; });
         StartingScreen screen;
         runScreen(screen);
     }},
    {"a pass's input poll",
     [] {
         PolledScreen screen;
         runScreen(screen);
     }},
    {"a screen's finish",
     [] {
         FinishingScreen screen;
         runScreen(screen);
     }},
};

// More than any case's pump needs before it falls due.
constexpr int kPassLimit = 100;

// In the child: the game's window on the X server, the hooks, then the case.
void playCase(const CloseCase& entry) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::_Exit(4);
    closeTarget = Tolm::createMainWindow(0x102, 320, 200);
    if (closeTarget == nullptr) std::_Exit(4);
    Tolm::setInputWindow(closeTarget);
    Tolm::setPumpHookForTests(&sendArmedClose);
    setScreenLoadHookForTests([](Modul&) { wentOnIfSent("a screen's load"); });
    onPass = [](int pass) {
        wentOnIfSent("a screen's pass");
        if (pass < kPassLimit) return;
        std::fprintf(stderr, "no pump took the close in %d passes\n", kPassLimit);
        std::_Exit(3);
    };
    entry.play();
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
            << "a close arriving while " << entry.pump << " pumps";
}

}  // namespace
}  // namespace MenusTest
