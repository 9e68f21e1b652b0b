// tolm-xroad: plays the game through X input events only. It starts the traced game in the
// run folder on the X server of $DISPLAY and follows a road script, one step a line:
//
//   wait SCREEN [SECONDS]              until the running screen has that name
//   run SCREEN [SECONDS]               until that screen has run for kRunPasses passes in a
//                                      row (the level, once its fade from black is over)
//   still [MS]                         until the game window's picture has held still for MS
//                                      (200 unless given; a screen that fades or slides in
//                                      takes no input before); a slide that passes off the
//                                      screen on its way needs longer
//   prompt [SECONDS]                   until the loading screen prompts the player to go on
//   click FOLDER BUTTON [until SCREEN] steer the pointer into the button of the layout in
//                                      FOLDER (under the run folder) and click the left button
//   aim X Y                            steer the pointer to that screen-space point
//   push X Y                           steer towards the point and print where the pointer
//                                      stops (a cursor bound short of it is no failure)
//   press left|right [until SCREEN]    click a pointer button where the pointer is
//   fire                               click the left button until the game counts a round more
//   key NAME [until SCREEN]            tap a key by its X name (Return, Escape, space)
//   type TEXT                          type the text on the keyboard
//   picture NAME                       the game window's picture, OUTPUT/NAME.png
//   probe                              prints how far the pointer goes for 30 pixels of X
//                                      motion sent as ten small moves and as one large one
//   exit STATUS                        the game ends by itself with that status
//
// Nothing waits a fixed time: every step waits on the game's pass lines or on its window. An
// action with "until SCREEN" is done again only when it was lost: no screen began after it and
// the window held still again (or, on a screen that never holds still, many passes went by).
// The pointer is steered with relative moves only, by where the pass lines say it is. Every
// step is printed; a step that cannot be done fails the run with status 1.
//
// Usage: tolm-xroad GAME RUN_FOLDER SCRIPT OUTPUT WIDTHxHEIGHT [SETTING...]
// (each SETTING is one more line of the start-up settings, "SOUND_COMPRESSOR_INFO" for one)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "LayoutRects.h"
#include "XInputSender.h"

namespace {

using XRoad::GameProcess;
using XRoad::PassState;

constexpr int kScreenWaitMs = 60000;
// The longest the game may go without a pass: a level's start builds its scene in one.
constexpr int kPassWaitMs = 60000;
constexpr int kStillWaitMs = 10000;
constexpr int kRetries = 5;
// The window holds still once its picture has stayed the same this many passes and this long.
constexpr int kStillPasses = 3;
constexpr int kStillMs = 200;
// An action counts as lost once the window holds still after it, no sooner than
// kLostAfterPasses passes; on a screen that keeps moving (the level), after kLostMovingPasses
// passes. A lost action taken for real would be done twice, so these err long: the screens'
// fades and slides take well under a hundred passes.
constexpr uint64_t kLostAfterPasses = 10;
constexpr uint64_t kLostMovingPasses = 150;
constexpr uint64_t kRunPasses = 10;
constexpr int kSteerSteps = 60;
// Moves in a row that left the pointer where it was: it is held at a bound.
constexpr int kStalledSteps = 8;
// A press lasts this many of the game's passes: the game reads buttons and keys as states once
// a pass, and a press let go before the next pass is never seen (at a few frames a second a
// player's quick click is lost the same way).
constexpr uint64_t kHoldPasses = 2;

struct Road {
    GameProcess* game = nullptr;
    XRoad::XInputSender* x = nullptr;
    std::string runFolder;
    std::string output;
    int width = 0;
    int height = 0;
    int lineNumber = 0;
    std::string line;
    // Window pixels per screen unit of pointer movement, learned from the moves.
    float gainX = 0.0f;
    float gainY = 0.0f;
    // Pointer moves sent so far.
    int moves = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

Road road;

double elapsedSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - road.start).count();
}

[[noreturn]] void failStep(const std::string& why);

// Holds a button or key down over a few passes of the game, then lets it go and lets a few
// more passes see it released.
template <class Setter>
void holdOverPasses(Setter set) {
    // A press that ends the game (the exit's last answer) leaves nothing to wait for.
    const auto waitFewPasses = [] {
        usleep(20000);
        const uint64_t now = road.game->state().passes;
        if (!road.game->waitPasses(now, kHoldPasses, kPassWaitMs) && !road.game->outputClosed())
            failStep("the game stopped running passes");
    };
    set(true);
    waitFewPasses();
    set(false);
    waitFewPasses();
}

void clickPointer(int button) {
    holdOverPasses([button](bool down) { road.x->setButton(button, down); });
}

void tapKey(const std::string& name) {
    holdOverPasses([&name](bool down) { road.x->setKey(name, down); });
}

[[noreturn]] void failStep(const std::string& why) {
    const PassState state = road.game->state();
    std::string screens;
    for (const std::string& screen : state.history) screens += " " + screen;
    std::printf("FAILED line %d \"%s\": %s (screen %s, pointer %.3f %.3f; screens so far:%s)\n", road.lineNumber,
                road.line.c_str(), why.c_str(), state.screen.c_str(), state.x, state.y, screens.c_str());
    std::fflush(stdout);
    road.x->saveWindowPicture(road.width, road.height, road.output + "/failed.png");
    std::exit(1);
}

// The pass state once the game has run a few passes after now, so that a poll of the input
// that came before has been read.
PassState settledState() {
    usleep(20000);
    const uint64_t now = road.game->state().passes;
    if (!road.game->waitPasses(now, 2, kPassWaitMs)) failStep("the game stopped running passes");
    return road.game->state();
}

// Moves the pointer until it lies within the tolerances around the target; false when it does
// not get there (for instance held at a cursor bound short of it).
bool steer(float targetX, float targetY, float toleranceX, float toleranceY) {
    int stalled = 0;
    PassState before = settledState();
    for (int step = 0; step < kSteerSteps && stalled < kStalledSteps; ++step) {
        const float errorX = targetX - before.x, errorY = targetY - before.y;
        if (std::fabs(errorX) <= toleranceX && std::fabs(errorY) <= toleranceY) return true;
        auto pixels = [](float error, float gain) {
            const int wanted = static_cast<int>(std::lround(error * gain));
            if (wanted == 0 && error != 0.0f) return error > 0.0f ? 1 : -1;
            return std::clamp(wanted, -400, 400);
        };
        const int moveX = std::fabs(errorX) > toleranceX ? pixels(errorX, road.gainX) : 0;
        const int moveY = std::fabs(errorY) > toleranceY ? pixels(errorY, road.gainY) : 0;
        road.x->moveBy(moveX, moveY);
        ++road.moves;
        const PassState after = settledState();
        // Learn the gain from moves large enough to measure; a move that did nothing (a bound,
        // or the pointer not yet captured) teaches nothing.
        auto learn = [](float& gain, int moved, float change) {
            if (std::abs(moved) < 4 || std::fabs(change) < 1e-3f || (moved > 0) != (change > 0.0f)) return;
            const float seen = static_cast<float>(moved) / change;
            gain = std::clamp(0.5f * gain + 0.5f * seen, 20.0f, 5000.0f);
        };
        stalled = after.x == before.x && after.y == before.y ? stalled + 1 : 0;
        learn(road.gainX, moveX, after.x - before.x);
        learn(road.gainY, moveY, after.y - before.y);
        before = after;
    }
    return false;
}

// Watches the window's picture pass by pass; still() answers whether it has not changed for
// kStillPasses passes and the hold time. Both, because an eased slide starts with moves of less
// than a pixel: the statistics panel's first 40 ms leave the picture as it was.
class StillWatch {
public:
    explicit StillWatch(int holdMs = kStillMs) : holdMs_(holdMs) {}
    bool still() {
        if (!road.game->waitPasses(road.game->state().passes, 1, kPassWaitMs))
            failStep("the game stopped running passes");
        const uint64_t sum = road.x->windowChecksum(road.width, road.height);
        const auto now = std::chrono::steady_clock::now();
        if (sum == 0 || sum != last_) {
            passes_ = 0;
            since_ = now;
        } else {
            ++passes_;
        }
        last_ = sum;
        return passes_ >= kStillPasses && now - since_ >= std::chrono::milliseconds(holdMs_);
    }

private:
    int holdMs_;
    uint64_t last_ = 0;
    int passes_ = 0;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

void waitStill(int holdMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStillWaitMs);
    StillWatch watch(holdMs);
    while (!watch.still())
        if (std::chrono::steady_clock::now() > deadline) failStep("the window did not hold still");
}

// Where the history of screens stood when the last step that waits for a screen began; a
// screen that begins after it counts even if it has ended again.
size_t historyMark = 0;

void waitScreen(const std::string& screen, int timeoutMs) {
    if (!road.game->waitScreen(screen, historyMark, timeoutMs)) failStep("screen " + screen + " did not come");
}

bool screenBegun(const PassState& state, const std::string& screen, size_t since) {
    return std::find(state.history.begin() + static_cast<std::ptrdiff_t>(std::min(since, state.history.size())),
                     state.history.end(), screen) != state.history.end();
}

// After an action: true once it was taken (the screen, or any other, began after it), false
// once it was lost (see kStillPasses).
bool actionTaken(const std::string& screen, size_t since, size_t before) {
    StillWatch watch;
    const uint64_t start = road.game->state().passes;
    for (;;) {
        const bool still = watch.still();
        const PassState state = road.game->state();
        if (screenBegun(state, screen, since) || state.history.size() > before) return true;
        const uint64_t passed = state.passes - start;
        if ((still && passed >= kLostAfterPasses) || passed >= kLostMovingPasses) return false;
    }
}

// Runs the action once, or until the screen has begun, again each time it was lost.
template <class Action>
void repeatUntil(const std::string& screen, Action action) {
    if (screen.empty()) {
        action();
        return;
    }
    const size_t since = road.game->state().history.size();
    for (int attempt = 0; attempt < kRetries; ++attempt) {
        const size_t before = road.game->state().history.size();
        action();
        if (actionTaken(screen, since, before)) {
            if (!road.game->waitScreen(screen, since, kScreenWaitMs)) failStep("screen " + screen + " did not come");
            return;
        }
        std::printf("         (lost, again)\n");
    }
    failStep("screen " + screen + " did not come");
}

// Clicks the left button until the game counts a round more than before.
void fire() {
    for (int attempt = 0; attempt < kRetries; ++attempt) {
        const int before = road.game->state().rounds;
        const uint64_t start = road.game->state().passes;
        clickPointer(1);
        const auto shotOrLost = [&](const PassState& s) {
            return s.rounds > before || s.passes >= start + kLostMovingPasses;
        };
        if (road.game->waitState(shotOrLost, kPassWaitMs * 2) && road.game->state().rounds > before) return;
        std::printf("         (no round shot, again)\n");
    }
    failStep("no round was shot");
}

void clickButton(const std::string& folder, const std::string& button, const std::string& until) {
    const auto rect = XRoad::buttonRect(road.runFolder + "/" + folder, button,
                                        static_cast<float>(road.width) / static_cast<float>(road.height));
    if (!rect) failStep("no button " + button + " in " + folder + "/layers_JX.txt");
    repeatUntil(until, [&] {
        if (!steer(rect->x + rect->width / 2, rect->y + rect->height / 2, std::fabs(rect->width) * 0.3f,
                   std::fabs(rect->height) * 0.3f))
            failStep("the pointer did not reach " + button);
        clickPointer(1);
    });
}

std::string untilScreen(std::istringstream& words) {
    std::string keyword, screen;
    if (!(words >> keyword)) return "";
    if (keyword != "until" || !(words >> screen)) failStep("expected \"until SCREEN\"");
    return screen;
}

void playStep(std::istringstream& words, const std::string& action) {
    if (action == "wait") {
        std::string screen;
        int seconds = kScreenWaitMs / 1000;
        words >> screen >> seconds;
        waitScreen(screen, seconds * 1000);
    } else if (action == "run") {
        std::string screen;
        int seconds = kScreenWaitMs / 1000;
        words >> screen >> seconds;
        const auto running = [&](const PassState& state) {
            return state.screen == screen && state.screenPasses >= kRunPasses;
        };
        if (!road.game->waitState(running, seconds * 1000)) failStep("screen " + screen + " did not run");
    } else if (action == "still") {
        int holdMs = kStillMs;
        words >> holdMs;
        waitStill(std::clamp(holdMs, 0, kStillWaitMs / 2));
    } else if (action == "prompt") {
        int seconds = kScreenWaitMs / 1000;
        words >> seconds;
        if (!road.game->waitState([](const PassState& state) { return state.prompting; }, seconds * 1000))
            failStep("the loading screen did not prompt");
    } else if (action == "fire") {
        fire();
    } else if (action == "click") {
        std::string folder, button;
        if (!(words >> folder >> button)) failStep("expected FOLDER BUTTON");
        clickButton(folder, button, untilScreen(words));
    } else if (action == "aim") {
        float x = 0.0f, y = 0.0f;
        if (!(words >> x >> y)) failStep("expected X Y");
        if (!steer(x, y, 0.02f, 0.02f)) failStep("the pointer did not reach the point");
    } else if (action == "push") {
        float x = 0.0f, y = 0.0f;
        if (!(words >> x >> y)) failStep("expected X Y");
        steer(x, y, 0.02f, 0.02f);
        const PassState held = settledState();
        std::printf("pointer held at %.4f %.4f\n", held.x, held.y);
    } else if (action == "press") {
        std::string which;
        words >> which;
        const int button = which == "right" ? 3 : 1;
        repeatUntil(untilScreen(words), [&] { clickPointer(button); });
    } else if (action == "key") {
        std::string name;
        if (!(words >> name)) failStep("expected a key name");
        repeatUntil(untilScreen(words), [&] { tapKey(name); });
    } else if (action == "type") {
        std::string text;
        std::getline(words >> std::ws, text);
        road.x->typeText(text);
    } else if (action == "picture") {
        std::string name;
        words >> name;
        // Two frames on, so that what the last step changed is on the screen.
        settledState();
        const std::string path = road.output + "/" + name + ".png";
        if (!road.x->saveWindowPicture(road.width, road.height, path)) failStep("no picture of the game window");
    } else if (action == "probe") {
        // Away from the bounds first, so that neither movement is cut short.
        if (!steer(0.0f, 0.0f, 0.05f, 0.05f)) failStep("the pointer did not reach the centre");
        const float start = settledState().x;
        for (int i = 0; i < 10; ++i) {
            road.x->moveBy(3, 0);
            usleep(30000);
        }
        const float small = settledState().x;
        road.x->moveBy(-30, 0);
        const float large = settledState().x;
        std::printf("probe: 10 moves of 3 px: %.4f units; 1 move of 30 px: %.4f units\n", small - start, small - large);
    } else if (action == "exit") {
        int expected = 0;
        words >> expected;
        const int status = road.game->waitExit(30000);
        if (status != expected) failStep("the game ended with status " + std::to_string(status));
    } else {
        failStep("unknown step");
    }
}

// The start-up settings of the run folder with the window size replaced, in the saved-games
// folder where the game looks first.
void writeResolution(const std::string& dataHome, const std::vector<std::string>& extraLines) {
    const std::filesystem::path saved = std::filesystem::path(dataHome) / "Brackwell" / "Korvane Vintaro";
    std::filesystem::create_directories(saved);
    std::ifstream in(road.runFolder + "/data/resolution.txt");
    std::ofstream out(saved / "resolution.txt");
    std::string line;
    for (int index = 0; std::getline(in, line); ++index) {
        if (index == 0) line = std::to_string(road.width);
        if (index == 1) line = std::to_string(road.height);
        out << line << "\n";
    }
    for (const std::string& extra : extraLines) out << extra << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6 || std::sscanf(argv[5], "%dx%d", &road.width, &road.height) != 2 || road.width <= 0 ||
        road.height <= 0) {
        std::fprintf(stderr, "usage: tolm-xroad GAME RUN_FOLDER SCRIPT OUTPUT WIDTHxHEIGHT [SETTING...]\n");
        return 2;
    }
    road.runFolder = std::filesystem::absolute(argv[2]).string();
    road.output = std::filesystem::absolute(argv[4]).string();
    std::ifstream script(argv[3]);
    if (!script) {
        std::fprintf(stderr, "tolm-xroad: cannot read %s\n", argv[3]);
        return 2;
    }
    const std::string dataHome = road.output + "/data";
    std::filesystem::remove_all(road.output);
    std::filesystem::create_directories(road.output);
    writeResolution(dataHome, std::vector<std::string>(argv + 6, argv + argc));
    road.gainX = road.gainY = static_cast<float>(road.height) / 2.0f;

    XRoad::XInputSender x;
    GameProcess game(std::filesystem::absolute(argv[1]).string(), road.runFolder, dataHome, road.output + "/game.log");
    road.game = &game;
    road.x = &x;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (std::string text; std::getline(script, text);) {
        ++road.lineNumber;
        road.line = text;
        std::istringstream words(text);
        std::string action;
        if (!(words >> action) || action[0] == '#') continue;
        const int movesBefore = road.moves;
        playStep(words, action);
        historyMark = game.state().history.size();
        std::printf("%6.1f s  %s", elapsedSeconds(), text.c_str());
        if (road.moves > movesBefore) std::printf("  (%d pointer moves)", road.moves - movesBefore);
        std::printf("\n");
    }
    std::printf("road played in %.1f s (%llu passes of the game); pointer gain last learned: %.0f x %.0f pixels of X "
                "motion per screen unit\n",
                elapsedSeconds(), static_cast<unsigned long long>(game.state().passes), road.gainX, road.gainY);
    return 0;
}
