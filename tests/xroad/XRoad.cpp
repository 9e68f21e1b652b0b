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
//   picture NAME                       the game window's picture, OUTPUT/NAME.png; fails unless
//                                      the window lies wholly on the screen, the pointer's (the
//                                      crosshair's) tip is inside it and the picture is not
//                                      nearly black; in a level, unless it shows the yard and
//                                      the crosshair's tip where the pointer is (PictureChecks)
//                                      and the lamps' extra shadows are handed to the engine
//                                      when the settings turn them on, and only then
//   probe                              prints how far the pointer goes for 30 pixels of X
//                                      motion sent as ten small moves and as one large one
//   win                                plays the running level to its end by what the level lines
//                                      show (see MissionPlay); fails unless it was won with
//                                      held fire, a reload, cover and a grenade on the way
//   notice [SECONDS]                   until the summary shows a rank-up notice
//   exit STATUS                        the game ends by itself with that status
//
// Nothing waits a fixed time: every step waits on the game's pass lines or on its window. An
// action with "until SCREEN" is done again only when it was lost: no screen began after it and
// the window held still again (or, on a screen that never holds still, many passes went by).
// The pointer is steered with relative moves only, by where the pass lines say it is. Every
// step is printed; a step that cannot be done fails the run with status 1.
//
// Usage: tolm-xroad GAME RUN_FOLDER SCRIPT OUTPUT WIDTHxHEIGHT [SETTING...]
// (each SETTING is one more line of the start-up settings, "SOUND_COMPRESSOR_INFO" for one, or
// "-" and a line to leave out, "-ADITIONAL_SHADOWS_ON" for one; a line to leave out that the
// run folder's settings do not have ends the road with status 2 before the game starts)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameProcess.h"
#include "LayoutRects.h"
#include "PictureChecks.h"
#include "RoadSettings.h"
#include "XInputSender.h"

namespace {

using XRoad::GameProcess;
using XRoad::PassState;

constexpr int kScreenWaitMs = 60000;
// The longest the game may go without a pass: a level's start builds its scene in one.
constexpr int kPassWaitMs = 60000;
constexpr int kStillWaitMs = 30000;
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
    // The settings turn the lamps' extra shadows on.
    bool extraShadows = false;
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
// than a pixel: the statistics panel's first 40 ms leave the picture as it was. A picture that
// only goes back and forth between two looks (a caret's blink, which a slow machine's few
// frames a second catch at every pass) holds still too, once each look has come twice.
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
        recent_.push_back(sum);
        if (recent_.size() > 4) recent_.erase(recent_.begin());
        const bool blinking = recent_.size() == 4 && sum != 0 && recent_[0] == recent_[2] &&
                              recent_[1] == recent_[3] && recent_[0] != recent_[1];
        if (blinking && blinkSince_ == std::chrono::steady_clock::time_point()) blinkSince_ = now;
        if (!blinking) blinkSince_ = {};
        const auto hold = std::chrono::milliseconds(holdMs_);
        return (passes_ >= kStillPasses && now - since_ >= hold) || (blinking && now - blinkSince_ >= hold);
    }

private:
    int holdMs_;
    uint64_t last_ = 0;
    int passes_ = 0;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
    std::vector<uint64_t> recent_;
    std::chrono::steady_clock::time_point blinkSince_;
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

// The level played to its end as a player plays it, re-aimed on every look: the nearest living
// enemy the level lines show is steered to with relative moves, each move sent once the last
// one has shown; on it the left button is held (let go and pressed again when a held press
// stops shooting, for a weapon that fires once a press or has run hot; the first press of the
// rifle is held through a burst whatever it hits); an empty clip is
// refilled with the right button held; the gesture prompt is answered with its key; where the
// stage offers cover it is taken with its key when the player is hurt (once in any case); the
// first grenade is thrown with G at an enemy in the first stage. Each of these is told as it
// is seen in the level lines, and the play fails unless all of them were seen and it ended in
// VICTORY.
struct MissionPlay {
    // Fire, reload and cover keys as they are held now.
    bool fireDown = false;
    bool reloadDown = false;
    std::string coverKey;
    std::string gestureKey;
    std::string grenadeKey;

    // The press of the left button: when it began, with how many rounds, and the last round.
    uint64_t pressPass = 0;
    int pressRounds = 0;
    uint64_t lastRoundPass = 0;
    int mostInOnePress = 0;
    int lastRounds = 0;
    // The first press on an enemy with an automatic weapon is held on through its kill.
    uint64_t burstUntil = 0;
    bool burstDone = false;

    // The reload: since when, of which weapon, from which clip, the last pass the clip rose.
    uint64_t reloadPass = 0;
    std::string reloadWeapon;
    int reloadFrom = 0;
    uint64_t reloadRisePass = 0;
    int reloadLastClip = 0;
    int reloadedFrom = -1, reloadedTo = -1;
    std::map<std::string, int> fullClip;

    // Cover: until which pass it is held, the damage last seen, the side seen taken.
    uint64_t coverUntil = 0;
    int lastDamage = 0;
    int coverSeen = -1;
    int coverDamage = 0;
    uint64_t stageStart = 0;
    int stageSeen = -1;

    uint64_t gesturePass = 0;
    bool gestureAnswered = false;
    uint64_t grenadePass = 0;
    int grenadeTries = 0;

    // The pointer move in flight: sent at that pass from that pointer position.
    bool moving = false;
    uint64_t movePass = 0;
    int moveX = 0, moveY = 0;
    float fromX = 0.0f, fromY = 0.0f;
    std::string target;
};

constexpr uint64_t kMissionPasses = 6000;  // 240 s of the level's time
constexpr uint64_t kPressLetGoPasses = 3;  // a held press that shot nothing for this long
constexpr uint64_t kCoverPasses = 20;      // cover is reached in 7
constexpr uint64_t kFirstCoverPasses = 40; // into a cover stage without a hurt
constexpr uint64_t kMoveShowPasses = 3;
constexpr uint64_t kBurstPasses = 60;
constexpr int kBurstRounds = 5;
constexpr float kOnTarget = 0.018f;

void setFire(MissionPlay& play, bool down, const PassState& s) {
    if (down == play.fireDown) return;
    road.x->setButton(1, down);
    play.fireDown = down;
    if (down) {
        play.pressPass = s.passes;
        play.pressRounds = s.rounds;
        play.lastRoundPass = s.passes;
    } else {
        play.mostInOnePress = std::max(play.mostInOnePress, s.rounds - play.pressRounds);
    }
}

void setReload(MissionPlay& play, bool down, const PassState& s) {
    if (down == play.reloadDown) return;
    road.x->setButton(3, down);
    play.reloadDown = down;
    if (down) {
        play.reloadPass = play.reloadRisePass = s.passes;
        play.reloadWeapon = s.level.weapon;
        play.reloadFrom = play.reloadLastClip = s.level.clip;
    }
}

// Holds the key (empty: none), letting go of the one held before.
void holdKey(std::string& held, const std::string& key) {
    if (held == key) return;
    if (!held.empty()) road.x->setKey(held, false);
    if (!key.empty()) road.x->setKey(key, true);
    held = key;
}

void letGoOfAll(MissionPlay& play, const PassState& s) {
    setFire(play, false, s);
    setReload(play, false, s);
    holdKey(play.coverKey, "");
    holdKey(play.gestureKey, "");
    holdKey(play.grenadeKey, "");
}

// The nearest enemy a player sees: one inside the level's view, not behind its black bands,
// nor in the view's outermost 1.5%.
const XRoad::Target* chooseTarget(MissionPlay& play, const PassState& s) {
    const Tolm::Rect view = XRoad::levelView(static_cast<float>(road.width) / static_cast<float>(road.height));
    const float marginX = 0.015f * view.width, marginY = 0.015f * view.height;
    const XRoad::Target* best = nullptr;
    float bestDistance = 1e9f;
    for (const XRoad::Target& t : s.targets) {
        if (t.x < view.x + marginX || t.x > view.x + view.width - marginX || t.y < view.y + marginY ||
            t.y > view.y + view.height - marginY)
            continue;
        if (t.name == play.target) return &t;
        const float distance = std::hypot(t.x - s.x, t.y - s.y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &t;
        }
    }
    if (best != nullptr) play.target = best->name;
    return best;
}

// One move towards the point, once the last move has shown (or was lost).
void steerTowards(MissionPlay& play, const PassState& s, float x, float y) {
    if (play.moving) {
        const bool shown = s.x != play.fromX || s.y != play.fromY;
        if (!shown && s.passes < play.movePass + kMoveShowPasses) return;
        auto learn = [](float& gain, int moved, float change) {
            if (std::abs(moved) < 4 || std::fabs(change) < 1e-3f || (moved > 0) != (change > 0.0f)) return;
            gain = std::clamp(0.5f * gain + 0.5f * static_cast<float>(moved) / change, 20.0f, 5000.0f);
        };
        learn(road.gainX, play.moveX, s.x - play.fromX);
        learn(road.gainY, play.moveY, s.y - play.fromY);
        play.moving = false;
    }
    const float errorX = x - s.x, errorY = y - s.y;
    if (std::fabs(errorX) <= kOnTarget * 0.5f && std::fabs(errorY) <= kOnTarget * 0.5f) return;
    auto pixels = [](float error, float gain) {
        const int wanted = static_cast<int>(std::lround(error * gain));
        if (wanted == 0 && std::fabs(error) > kOnTarget * 0.5f) return error > 0.0f ? 1 : -1;
        return std::clamp(wanted, -400, 400);
    };
    play.moveX = pixels(errorX, road.gainX);
    play.moveY = pixels(errorY, road.gainY);
    if (play.moveX == 0 && play.moveY == 0) return;
    road.x->moveBy(play.moveX, play.moveY);
    ++road.moves;
    play.moving = true;
    play.movePass = s.passes;
    play.fromX = s.x;
    play.fromY = s.y;
}

std::string gestureKeyName(int gesture) {
    static const char* const kKeys[] = {"a", "d", "s", "w"};
    return gesture >= 0 && gesture < 4 ? kKeys[gesture] : "";
}

std::string coverKeyName(const std::string& sides) {
    static const char* const kKeys[] = {"a", "s", "d"};
    return sides.empty() || sides[0] < '0' || sides[0] > '2' ? "" : kKeys[sides[0] - '0'];
}

void playPass(MissionPlay& play, const PassState& s) {
    const XRoad::LevelState& level = s.level;
    if (s.rounds > play.lastRounds) play.lastRoundPass = s.passes;
    play.lastRounds = s.rounds;
    if (play.fireDown) play.mostInOnePress = std::max(play.mostInOnePress, s.rounds - play.pressRounds);
    play.fullClip[level.weapon] = std::max(play.fullClip[level.weapon], level.clip);
    if (level.state == 0 && level.stage != play.stageSeen) {
        play.stageSeen = level.stage;
        play.stageStart = s.passes;
    }
    if (level.state != 0) play.stageSeen = -1;
    if (level.coverSide >= 0 && play.coverSeen < 0) {
        play.coverSeen = level.coverSide;
        play.coverDamage = level.damage;
        std::printf("         took cover: side %d, at %.2f s with damage %d of %d\n", level.coverSide, level.time,
                    level.damage, level.maxHealth);
    }
    const bool hurt = level.damage > play.lastDamage;
    play.lastDamage = level.damage;

    // The gesture prompt first: its time is short.
    if (level.promptState == 2 && !play.gestureAnswered) {
        if (play.gestureKey.empty()) {
            letGoOfAll(play, s);
            holdKey(play.gestureKey, gestureKeyName(level.promptGesture));
            play.gesturePass = s.passes;
        } else if (s.passes >= play.gesturePass + kHoldPasses + 1) {
            holdKey(play.gestureKey, "");
            play.gestureAnswered = true;
            std::printf("         answered the gesture prompt at %.2f s\n", level.time);
        }
        return;
    }
    if (level.promptState == 0) play.gestureAnswered = false;
    holdKey(play.gestureKey, "");

    // Cover: held for a while when hurt, and once in any stage that offers it.
    const std::string coverKey = level.state == 0 ? coverKeyName(level.coverSides) : "";
    const int full = play.fullClip[level.weapon];
    const bool wantsCover = !coverKey.empty() && play.coverKey.empty() && !play.reloadDown &&
                            s.passes >= play.burstUntil &&
                            (hurt || (play.coverSeen < 0 && s.passes >= play.stageStart + kFirstCoverPasses));
    // Cover refills the clip, so a road hurt in a cover stage before its clip ran dry never
    // reloaded (how soon the hits came decided it): until one reload is seen, a spent clip is
    // reloaded before the road ducks.
    if (wantsCover && play.reloadedTo < 0 && full > 1 && level.clip > 0 && level.clip < full && !level.triggerBlocked) {
        setFire(play, false, s);
        setReload(play, true, s);
    } else if (wantsCover) {
        play.coverUntil = s.passes + kCoverPasses;
    }
    if (!coverKey.empty() && s.passes < play.coverUntil) {
        setFire(play, false, s);
        setReload(play, false, s);
        holdKey(play.grenadeKey, "");
        holdKey(play.coverKey, coverKey);
        return;
    }
    holdKey(play.coverKey, "");

    // The grenade's key, let go once the throw was seen or a few passes went by.
    if (!play.grenadeKey.empty()) {
        if (level.grenades > 0 || s.passes >= play.grenadePass + kHoldPasses + 1) holdKey(play.grenadeKey, "");
        return;
    }

    const XRoad::Target* target = chooseTarget(play, s);
    // A refill: the right button held from an empty clip (or a low one with nobody to shoot)
    // until the clip has stopped rising.
    if (!play.reloadDown && full > 1 &&
        (level.clip == 0 || (target == nullptr && level.clip < full / 2)) && !level.triggerBlocked) {
        setFire(play, false, s);
        setReload(play, true, s);
    }
    // A switch to another weapon while the button is held is no refill, whatever its clip
    // holds: the button is let go and the new weapon's clip judged afresh.
    if (play.reloadDown && level.weapon != play.reloadWeapon) {
        std::printf("         the weapon changed from %s to %s while reloading\n", play.reloadWeapon.c_str(),
                    level.weapon.c_str());
        setReload(play, false, s);
        return;
    }
    if (play.reloadDown) {
        if (level.clip > play.reloadLastClip) play.reloadRisePass = s.passes;
        play.reloadLastClip = level.clip;
        const bool done = level.clip > play.reloadFrom && s.passes >= play.reloadRisePass + 15;
        if (done || level.clip >= full) {
            if (level.clip > play.reloadFrom && play.reloadedTo < 0) {
                play.reloadedFrom = play.reloadFrom;
                play.reloadedTo = level.clip;
                std::printf("         reloaded: the clip from %d to %d at %.2f s\n", play.reloadFrom, level.clip,
                            level.time);
            }
            setReload(play, false, s);
        } else if (s.passes >= play.reloadPass + 150) {
            setReload(play, false, s);
        }
        if (target != nullptr) steerTowards(play, s, target->x, target->y);
        return;
    }

    // The burst goes on whatever its first enemy does, until one press has shot kBurstRounds
    // (a press made while the grenade's throw still lowers the weapon only blocks the
    // trigger: it is let go and made again).
    if (s.passes < play.burstUntil) {
        if (level.clip == 0 || (play.fireDown && s.rounds - play.pressRounds >= kBurstRounds)) {
            play.burstUntil = 0;
        } else {
            if (target != nullptr) steerTowards(play, s, target->x, target->y);
            setFire(play, !level.triggerBlocked, s);
            return;
        }
    }
    if (target == nullptr) {
        play.target.clear();
        setFire(play, false, s);
        return;
    }
    steerTowards(play, s, target->x, target->y);
    const bool onTarget = std::fabs(target->x - s.x) <= kOnTarget && std::fabs(target->y - s.y) <= kOnTarget;
    if (onTarget && !play.burstDone && play.grenadeTries > 0 && level.weapon.rfind("_std", 0) == 0) {
        play.burstDone = true;
        play.burstUntil = s.passes + kBurstPasses;
    }
    if (onTarget && level.grenades == 0 && play.grenadeTries < 3 && level.state == 0 &&
        level.weapon.rfind("_std", 0) == 0) {
        setFire(play, false, s);
        ++play.grenadeTries;
        play.grenadePass = s.passes;
        holdKey(play.grenadeKey, "g");
        return;
    }
    if (!onTarget || level.triggerBlocked) {
        setFire(play, false, s);
        return;
    }
    // A held press that stopped shooting is let go for a pass: a weapon that fires once a press.
    if (play.fireDown && s.passes >= play.lastRoundPass + kPressLetGoPasses) {
        setFire(play, false, s);
        return;
    }
    setFire(play, true, s);
}

void playMission() {
    MissionPlay play;
    PassState s = road.game->state();
    const std::string resultBefore = s.levelResult;
    const uint64_t start = s.passes;
    int grenadesTold = 0;
    uint64_t nextTrace = 0;
    // The level's end line comes as its last pass ends.
    while (s.levelResult == resultBefore) {
        if (!road.game->waitPasses(s.passes, 1, kPassWaitMs)) failStep("the game stopped running passes");
        s = road.game->state();
        if (s.passes > start + kMissionPasses) {
            letGoOfAll(play, s);
            failStep("the level did not end");
        }
        // A fade over the level takes no input.
        if (!s.level.running) {
            letGoOfAll(play, s);
            continue;
        }
        // A line a second of the level's time: what the play saw.
        if (s.passes >= nextTrace) {
            nextTrace = s.passes + 25;
            std::string seen;
            for (const XRoad::Target& t : s.targets) seen += " " + t.name + "@" + std::to_string(t.x).substr(0, 5) + "," + std::to_string(t.y).substr(0, 5);
            std::printf("         %6.2f s state %d stage %d damage %d %s clip %d%s pointer %.3f %.3f targets:%s\n",
                        s.level.time, s.level.state, s.level.stage, s.level.damage, s.level.weapon.c_str(), s.level.clip,
                        s.level.triggerBlocked ? " blocked" : "", s.x, s.y, seen.empty() ? " none" : seen.c_str());
        }
        if (s.level.grenades > grenadesTold) {
            grenadesTold = s.level.grenades;
            std::printf("         threw a grenade at %.2f s\n", s.level.time);
        }
        playPass(play, s);
    }
    letGoOfAll(play, s);
    std::printf("         level ended: %s at %llu passes; at most %d rounds in one held press\n",
                s.levelResult.c_str(), static_cast<unsigned long long>(s.passes - start), play.mostInOnePress);
    std::string missing;
    if (s.levelResult != "VICTORY") missing += " victory";
    if (play.mostInOnePress < 3) missing += " held-fire";
    if (play.reloadedTo < 0) missing += " reload";
    if (play.coverSeen < 0) missing += " cover";
    if (grenadesTold < 1) missing += " grenade";
    if (!missing.empty()) failStep("not seen in the level:" + missing);
}

// What a picture must show of the window: all of it on the screen, the pointer's tip (the
// crosshair's in a level) inside it, and not a nearly black view; in a level, the yard, the
// crosshair drawn with its tip where the pass line puts player 0's pointer, and the lamps'
// extra shadows handed to the engine for the frame before exactly when the settings ask for
// them (the yard's lamp is in sight from the level's start).
void checkPicture(const std::string& name, const XRoad::Picture& picture) {
    int x = 0, y = 0, screenWidth = 0, screenHeight = 0;
    if (!road.x->windowPlace(road.width, road.height, x, y, screenWidth, screenHeight))
        failStep("no game window to place");
    if (x < 0 || y < 0 || x + road.width > screenWidth || y + road.height > screenHeight)
        failStep(name + ": the window at " + std::to_string(x) + ", " + std::to_string(y) + " runs off the " +
                 std::to_string(screenWidth) + " x " + std::to_string(screenHeight) + " screen");
    const PassState state = road.game->state();
    std::printf("         %s: screen %s, pointer %.4f %.4f\n", name.c_str(), state.screen.c_str(), state.x, state.y);
    const float aspect = static_cast<float>(road.width) / static_cast<float>(road.height);
    // Half a pixel's slack for the pass line's five decimals: a pointer held at the edge is on it.
    const float slack = 0.5f * 2.0f / static_cast<float>(road.height);
    if (std::fabs(state.x) > aspect + slack || std::fabs(state.y) > 1.0f + slack)
        failStep(name + ": the pointer's tip is off the window");
    std::string wrong = XRoad::checkNotBlack(picture);
    if (wrong.empty() && state.screen == "Level" && state.level.running) {
        wrong = XRoad::checkYard(picture);
        if (wrong.empty()) wrong = XRoad::checkCrosshair(picture, state.x, state.y);
        const int shadowed = state.level.shadowedLights;
        std::printf("         %s: lamps with their own shadows: %d (the settings turn the extra shadows %s)\n",
                    name.c_str(), shadowed, road.extraShadows ? "on" : "off");
        if (wrong.empty() && road.extraShadows && shadowed == 0)
            wrong = "the settings turn the extra shadows on, but no lamp was handed over with its own shadows";
        if (wrong.empty() && !road.extraShadows && shadowed > 0)
            wrong = "the settings leave the extra shadows out, but lamps were handed over with their own shadows: " +
                    std::to_string(shadowed);
    }
    if (!wrong.empty()) failStep(name + ": " + wrong);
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
        XRoad::Picture picture{road.width, road.height, {}};
        if (!road.x->saveWindowPicture(road.width, road.height, path, &picture.rgb))
            failStep("no picture of the game window");
        checkPicture(name, picture);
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
    } else if (action == "win") {
        playMission();
    } else if (action == "notice") {
        int seconds = kScreenWaitMs / 1000;
        words >> seconds;
        const auto told = [](const PassState& state) { return !state.notices.empty(); };
        if (!road.game->waitState(told, seconds * 1000)) failStep("no rank-up notice was shown");
        std::printf("         notice: %s\n", road.game->state().notices.back().c_str());
    } else if (action == "exit") {
        int expected = 0;
        words >> expected;
        const int status = road.game->waitExit(30000);
        if (status != expected) failStep("the game ended with status " + std::to_string(status));
    } else {
        failStep("unknown step");
    }
}

// The start-up settings of the run folder with the window size replaced and the road's own
// settings applied (RoadSettings.h), in the saved-games folder where the game looks first, as
// the README tells a player to set the window size. A line to leave out that is not there ends
// the road before the game starts.
void writeResolution(const std::string& dataHome, const std::vector<std::string>& settings) {
    std::ifstream in(road.runFolder + "/data/resolution.txt");
    std::vector<std::string> shipped;
    for (std::string line; std::getline(in, line);) shipped.push_back(line);
    const XRoad::RoadSettings played = XRoad::roadSettings(shipped, road.width, road.height, settings);
    for (const std::string& setting : played.unmatched)
        std::fprintf(stderr, "tolm-xroad: %s: no line of %s/data/resolution.txt is %s\n", setting.c_str(),
                     road.runFolder.c_str(), setting.c_str() + 1);
    if (!played.unmatched.empty()) std::exit(2);
    const std::filesystem::path saved = std::filesystem::path(dataHome) / "Brackwell" / "Korvane Vintaro";
    std::filesystem::create_directories(saved);
    std::ofstream out(saved / "resolution.txt");
    for (const std::string& line : played.lines) out << line << "\n";
    road.extraShadows = XRoad::extraShadowsOn(played.lines);
    std::printf("settings:");
    for (size_t index = 2; index < played.lines.size(); ++index) std::printf(" %s", played.lines[index].c_str());
    std::printf(" (extra shadows %s)\n", road.extraShadows ? "on" : "off");
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
