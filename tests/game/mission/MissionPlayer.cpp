#include "MissionPlayer.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "FlowPlayer.h"
#include "LevelEndLine.h"
#include "MissionState.h"
#include "RunInput.h"
#include "ReadBackRender.h"
#include "app/Program.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Clock.h"
#include "engine/core/Eventually.h"
#include "engine/math/Random.h"
#include "engine/math/Screen.h"
#include "engine/strings/WideNarrow.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "game/combat/CombatLists.h"
#include "game/combat/Mechanic.h"
#include "game/combat/QuickTimeEvent.h"
#include "game/level/Level.h"
#include "game/menus/Fade.h"
#include "game/menus/LoadingModul.h"
#include "game/menus/MenuScreens.h"
#include "game/modes/RunGameMode.h"
#include "game/modes/StartingScreens.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/RunMode.h"
#include "game/shell/ShellClock.h"
#include "game/shell/StartupSettings.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "startup/EngineStatics.h"
#include "startup/ExitAtOnce.h"

namespace MissionRun {

namespace {

// 320 x 180 unless TOLM_RUN_SIZE (WIDTHxHEIGHT) asks for a window of a player's size, where
// the pictures of a flow are looked at.
struct RunSize {
    int width = 320, height = 180;
};

RunSize readRunSize() {
    RunSize size;
    const char* asked = std::getenv("TOLM_RUN_SIZE");
    int width = 0, height = 0;
    if (asked != nullptr && std::sscanf(asked, "%dx%d", &width, &height) == 2 && width >= 64 && height >= 64 &&
        width <= 3840 && height <= 2160)
        size = {width, height};
    return size;
}

const RunSize kRunSize = readRunSize();
const int kWidth = kRunSize.width;
const int kHeight = kRunSize.height;
constexpr int64_t kPassMicros = 40000;  // four 10 ms ticks a drawn frame
constexpr int64_t kFlowTickMicros = 10000;  // the flow's clock a pass while the game's stands
constexpr int kTicksPerPass = 4;
constexpr uint32_t kSeed = 2304;

struct Run {
    const Script* script = nullptr;
    size_t next = 0;  // the first line not yet played
    FILE* report = nullptr;
    int64_t clock = 0;
    int64_t realOffset = 0;  // the game clock minus the engine clock outside the level
    bool levelClockOn = false;
    // A flow's "clock stop": the game's clock stands at stoppedAt, while the flow's own clock
    // runs on by a tick a pass (it is the game's clock plus flowAhead).
    bool clockStopped = false;
    int64_t stoppedAt = 0;
    int64_t flowAhead = 0;
    int levelTicks = 0;
    bool seeded = false;
    uint32_t heldButtons = 0;
    int pointerX = 0, pointerY = 0;
    bool selectHeld = false;
    bool frameTaken = false;
    int failures = 0;
    int checks = 0;
    // Flow runs: the flow's steps, and whether armed mission lines are playing.
    FlowPlayer* flow = nullptr;
    bool missionPlaying = false;
};

Run run;

// How often the level's frames drew each of its rarely seen items in this process.
class DrawTally : public Level::HudTally {
public:
    void drew(Level::HudItem item) override { ++counts_[static_cast<size_t>(item)]; }
    // The count of the item of that name; -1 for a name no item has.
    int64_t count(const std::string& name) const {
        for (size_t i = 0; i < counts_.size(); ++i)
            if (name == Level::hudItemName(static_cast<Level::HudItem>(i))) return counts_[i];
        return -1;
    }

private:
    std::array<int64_t, static_cast<size_t>(Level::HudItem::Count)> counts_{};
};

DrawTally drawTally;
// A picture line's name, kept from the frame of the pass after it.
std::string pictureAsked;

// The start, the menus and the loads wait on the loader's threads in real time; the level runs
// on the pass clock, 40 ms a pass, from its first pass. The clock never steps back.
int64_t realClock() { return static_cast<int64_t>(Tolm::clock()); }
int64_t readClock() {
    if (run.clockStopped) return run.stoppedAt;
    return run.levelClockOn ? run.clock : realClock() + run.realOffset;
}
void sleepOutsideLevel(int ms) {
    if (!run.levelClockOn) usleep(static_cast<useconds_t>(ms) * 1000);
}
uint32_t readHeldButtons() { return run.heldButtons; }

Level::Level& level() { return *Level::Level::instance(); }
Mechanic* combat() { return dynamic_cast<Mechanic*>(level().combat.get()); }

uint32_t windowId() { return Tolm::mainWindow() != nullptr ? SDL_GetWindowID(Tolm::mainWindow()) : 0; }

// Two moves: into the top-left corner, then to the pixel; so the position is reached whether
// the mouse is captured (relative moves, clamped to the window) or not.
void pushMotion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId();
    event.motion.state = run.heldButtons;
    event.motion.xrel = -4 * kWidth;
    event.motion.yrel = -4 * kHeight;
    SDL_PushEvent(&event);
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = x;
    event.motion.yrel = y;
    SDL_PushEvent(&event);
    run.pointerX = x;
    run.pointerY = y;
}

void say(const ScriptLine& line, const std::string& text) {
    std::fprintf(run.report, "%d %s\n", line.tick, text.c_str());
    std::fflush(run.report);
}

void fail(const ScriptLine& line, const std::string& why) {
    ++run.failures;
    say(line, "FAILED " + why);
    // A flow ends at its first failure, as its own steps do.
    if (run.flow != nullptr) Tolm::exitAtOnce(1);
}

// The pointer onto the hit node of the live spawn point of that name, where the level camera
// of the last tick shows it.
void aim(const ScriptLine& line) {
    Mechanic* manager = combat();
    if (manager == nullptr) return fail(line, "aim " + line.name + ": no combat");
    for (const SpawnPoint& spawn : manager->spawnPoints) {
        if (!spawn.live() || spawn.spawnName != line.name) continue;
        EnemyType& type = combatLists().enemyTypes[static_cast<size_t>(spawn.typeIndex)];
        const Tolm::Matrix34 node = spawn.worldMatrix(level().map) * type.hitNodeMatrix(spawn.anim.snapshot());
        const SpawnTick view = cameraTick(manager->cameraMatrix, level());
        const Tolm::Vec2 at = Tolm::worldToScreen(node.translation(), Tolm::screenAspect, view.view, view.projection);
        PlayerControls::instance()->pointers[0] = at;
        return;
    }
    // No live spawn point of that name: the pointer stays, so that a script can name its
    // targets in order and hit the last one alive.
}

// "expect drawn A,B": each item drawn at least once so far, a line for each.
void checkDrawn(const ScriptLine& line) {
    size_t from = 0;
    while (from <= line.value.size()) {
        const size_t comma = std::min(line.value.find(',', from), line.value.size());
        const std::string item = line.value.substr(from, comma - from);
        from = comma + 1;
        ++run.checks;
        const int64_t count = drawTally.count(item);
        if (count < 0)
            fail(line, "expect drawn " + item + ": no such item");
        else if (count == 0)
            fail(line, "expect drawn " + item + ": never drawn by the level's frames");
        else
            say(line, "expect drawn " + item + ": ok");
    }
}

// As the options screen leaves it in the player's profile.
void setOption(const ScriptLine& line) {
    PlayerOptions& options = GameState::instance()->players[0].profile.options;
    (line.name == "subtitles" ? options.subtitles : options.showAvatar) = static_cast<uint8_t>(line.x);
    say(line, "option " + line.name + " " + std::to_string(line.x));
}

void check(const ScriptLine& line) {
    if (line.name == "drawn") return checkDrawn(line);
    ++run.checks;
    std::string value;
    if (!readState(level(), line.name, value)) return fail(line, "expect " + line.name + ": nothing of that name");
    if (value == line.value)
        say(line, "expect " + line.name + " " + line.value + ": ok");
    else
        fail(line, "expect " + line.name + " " + line.value + ": is " + value);
}

void play(const ScriptLine& line) {
    switch (line.action) {
    case Action::Key: pushKey(line.name, line.down); break;
    case Action::Button: pushButton(line.name == "right", line.down); break;
    case Action::Motion: pushMotion(line.x, line.y); break;
    case Action::Aim: aim(line); break;
    case Action::Expect: check(line); break;
    case Action::Option: setOption(line); break;
    case Action::Picture:
        pictureAsked = line.name;
        requestFrame();
        break;
    case Action::Retry: fail(line, "retry: no defeat to retry"); break;
    }
}

// Set on the pass whose frame shows the prompt whole for the first time; that frame is drawn
// after the hook, so it is checked on the next pass.
bool frameAsked = false;

void checkPromptFrame(int tick, const Frame& frame, bool taken) {
    ScriptLine line;
    line.tick = tick;
    ++run.checks;
    if (!taken || frame.width != kWidth || frame.height != kHeight) return fail(line, "frame: not read back");
    const std::string picture = std::string(TOLM_MISSION_OUTPUT) + "/" +
                                std::filesystem::path(run.script->path).stem().string() + "_prompt.png";
    if (!savePng(frame, picture.c_str())) return fail(line, "frame: " + picture + " not written");
    QuickTimeEvent& prompt = quickTimeEvent();
    const Tolm::WString helper =
        u"HELPER_" + prompt.actionNames[prompt.shownAction] + prompt.deviceNames[0] + Tolm::WString(1, static_cast<char16_t>(u'1' + prompt.blinkFrame));
    const Tolm::Rect rect = quickTimeAssets().layout.helperRect(helper);
    // Screen space [-aspect, aspect] x [-1, 1], y down, onto the window's pixels. The icon is an
    // orange block with a dark notch in its middle: most of its rectangle is orange.
    const float aspect = Tolm::screenAspect;
    const auto column = [&](float x) { return static_cast<int>((x + aspect) / (2.0f * aspect) * kWidth); };
    const auto row = [&](float y) { return static_cast<int>((y + 1.0f) / 2.0f * kHeight); };
    const int left = std::max(column(rect.x), 0), right = std::min(column(rect.x + rect.width), kWidth);
    const int top = std::max(row(rect.y), 0), bottom = std::min(row(rect.y + rect.height), kHeight);
    int orange = 0, all = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t argb = frame.pixels[static_cast<size_t>(y) * kWidth + x];
            const int r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
            orange += r > 0xA0 && g > 0x30 && g < r - 0x30 && b < 0x40;
            ++all;
        }
    const std::string what = "frame " + Tolm::narrow(helper) + " shows the MOUSE icon";
    if (all > 0 && orange * 10 >= all * 3)
        say(line, what + ": ok");
    else
        fail(line, what + ": " + std::to_string(orange) + " of " + std::to_string(all) + " pixels orange");
}

// The frame a picture line asked for, under the script's name, the line's and the size.
void keepPicture(int tick, const Frame& frame, bool taken) {
    ScriptLine line;
    line.tick = tick;
    const std::string picture = std::string(TOLM_MISSION_OUTPUT) + "/" +
                                std::filesystem::path(run.script->path).stem().string() + "-" + pictureAsked + "-" +
                                std::to_string(kWidth) + "x" + std::to_string(kHeight) + ".png";
    if (!taken || frame.width != kWidth || frame.height != kHeight)
        return fail(line, "picture " + pictureAsked + ": not read back");
    if (!savePng(frame, picture.c_str())) return fail(line, "picture " + pictureAsked + ": " + picture + " not written");
}

// The record of the level just played: its result and the main player's counters of the level.
void reportLevelEnd(const Level::Level& played) {
    const std::string line = levelEndLine(played);
    report(line);
    // Also in the game's log, where the check of the saved files compares it with the profile.
    std::printf("%s\n", line.c_str());
}

// The pass clock while the level runs, the engine clock (moved on by the time the level took)
// outside it.
void switchClock(bool inLevel) {
    if (inLevel == run.levelClockOn) return;
    if (inLevel) {
        run.clock = readClock();
        run.levelClockOn = true;
    } else {
        run.realOffset = run.clock - realClock();
        run.levelClockOn = false;
    }
}

// Stops the game's clock where it stands, or runs it on from there, as the flow's last step
// asked.
void followFlowClock() {
    if (run.flow->clockStopped() == run.clockStopped) return;
    if (!run.clockStopped) {
        run.stoppedAt = readClock();
        run.clockStopped = true;
        return;
    }
    run.clockStopped = false;
    if (run.levelClockOn)
        run.clock = run.stoppedAt;
    else
        run.realOffset = run.stoppedAt - realClock();
}

// One pass of the level with the armed mission lines.
void levelPass() {
    if (!run.seeded) {
        Tolm::seedRandom(kSeed);
        run.seeded = true;
    }
    if (frameAsked || !pictureAsked.empty()) {
        Frame frame;
        const bool taken = takeFrame(frame);
        if (frameAsked) checkPromptFrame(run.levelTicks - kTicksPerPass, frame, taken);
        if (!pictureAsked.empty()) keepPicture(run.levelTicks - kTicksPerPass, frame, taken);
        frameAsked = false;
        pictureAsked.clear();
    }
    level().hudTally = &drawTally;
    const std::vector<ScriptLine>& lines = run.script->lines;
    while (run.next < lines.size() && lines[run.next].tick < run.levelTicks + kTicksPerPass) {
        const ScriptLine& line = lines[run.next];
        if (line.action == Action::Retry) break;  // waits for the defeat
        ++run.next;
        play(line);
    }
    if (run.next >= lines.size()) {
        // Nothing left to play or check. A mission run leaves the level at once; in a flow
        // the level goes on to its own end and the flow's steps take over.
        if (run.flow == nullptr && level().state != Level::RunState::Ended && !level().finished) level().finishWith(u"SCRIPT END");
        if (run.flow != nullptr) run.missionPlaying = false;
    }
    if (!run.frameTaken && quickTimeEvent().state == 2) {
        run.frameTaken = true;
        if (pictureAsked.empty()) requestFrame();
        frameAsked = true;
    }
    run.levelTicks += kTicksPerPass;
}

// The level's own screen, or a fade over it: the level's time runs on the pass clock.
bool levelTimeRuns(Modul* current) {
    if (dynamic_cast<Level::Level*>(current) != nullptr) return true;
    return current == Fade::instance() && dynamic_cast<Level::Level*>(current->parent) != nullptr;
}

void playPass() {
    Modul* current = Modul::current();
    auto* playing = dynamic_cast<Level::Level*>(current);
    switchClock(levelTimeRuns(current));
    if (run.levelClockOn && !run.clockStopped) run.clock += kPassMicros;

    if (run.flow != nullptr) {
        if (run.clockStopped) run.flowAhead += kFlowTickMicros;
        // The step that arms a mission's lines comes before the level's first pass.
        if (playing == nullptr || !run.missionPlaying) run.flow->pass(readClock() + run.flowAhead);
        followFlowClock();
        if (playing != nullptr && run.missionPlaying) levelPass();
        return;
    }

    LoadingModul* loading = LoadingModul::instance();
    // The click that leaves the mission's loading screen, held until the level runs.
    if (current == loading && loading->mode == kLoadModeInGame) {
        if (!run.selectHeld) pushButton(false, true);
        run.selectHeld = true;
        return;
    }
    if (playing == nullptr) return;
    if (run.selectHeld) {
        pushButton(false, false);
        run.selectHeld = false;
    }
    levelPass();
}

// The read-back learns of the pass once what the pass hook does is done: a frame it holds back
// for the pass reaches the renderer after the flow's request of that pass.
void onPass() {
    playPass();
    passBegun();
}

// The lines after the level's end up to a retry: its checks read the level as the play left
// it; any other line was never reached.
void checkAfterEnd() {
    const std::vector<ScriptLine>& lines = run.script->lines;
    for (; run.next < lines.size() && lines[run.next].action != Action::Retry; ++run.next) {
        const ScriptLine& line = lines[run.next];
        if (line.action == Action::Expect)
            check(line);
        else
            fail(line, "not reached: the level ended at tick " + std::to_string(run.levelTicks));
    }
}

// A level's play ends on the tick that sets its result, with no pass after it: its line is
// printed here, in both kinds of run, while the level is as the play left it (the menu flow
// deletes it before its next screen). A flow's mission lines end with the play.
void onRunEnd() {
    auto* ended = dynamic_cast<Level::Level*>(Modul::current());
    if (ended == nullptr) return;
    reportLevelEnd(*ended);
    if (run.flow != nullptr && !run.missionPlaying) return;
    checkAfterEnd();
    run.missionPlaying = false;
}

// The game's own end, at once or through the orderly exit: a flow with steps left to play was
// not played, whatever status the game ends with. Only the flow's own state is read here: in
// the orderly exit the screens may already be gone.
void onGameEnd() {
    if (run.flow == nullptr || run.flow->gameEnded()) return;
    report("FAILED " + run.flow->nextStepText() + ": the game ended before this step");
    std::fflush(nullptr);
    _exit(1);
}

// A failed step ends the run with status 1 itself; only the game's own end is news to the flow.
void onExitAtOnce(int status) {
    if (status == 0) onGameEnd();
}

bool retryAfterDefeat() {
    const std::vector<ScriptLine>& lines = run.script->lines;
    if (run.next >= lines.size() || lines[run.next].action != Action::Retry) return false;
    say(lines[run.next], "retry after " + Tolm::narrow(level().result) + " at tick " + std::to_string(run.levelTicks));
    ++run.next;
    run.levelTicks = 0;
    return true;
}

void loadSettings() {
    Tolm::loadStartupSettings();
    Tolm::startupSettings.width = kWidth;
    Tolm::startupSettings.height = kHeight;
    // The lamp's shadowed point light would render six shadow faces a frame on the software
    // renderer, three times the rest of the frame; no check of a run looks at shadows.
    Tolm::startupSettings.additionalShadows = false;
    Tolm::renderViews[0].setSize(kWidth, kHeight);
}

void runMode() {
    // The screen's shape, which the game's own mode takes from its window before it starts.
    int screenWidth = 1, screenHeight = 1;
    Tolm::renderViews[0].renderSize(screenWidth, screenHeight);
    Tolm::screenAspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    // The stand-in menu manager plays the mission; a main menu is never asked for.
    menuScreens().mainMenu = nullptr;
    StandInMenuManager::instance()->retryAfterDefeat = &retryAfterDefeat;
    // Player 0 plays as the guest the sign-in screen's guest answer makes, so that the stand-in
    // asks nobody to sign in.
    GameState& game = *GameState::instance();
    PlayerInfo& guest = game.players[0];
    guest.reset();
    guest.profile.reset(false);
    guest.damage = 0;
    guest.active = 1;
    game.setMainPlayer(0);
    game.applyOptions(guest.profile.options);
    game.applyControlOptions(0);
    Tolm::runGameMode();
    // Lines the run never reached: a retry after a play that was not lost, and what follows.
    const std::vector<ScriptLine>& lines = run.script->lines;
    for (; run.next < lines.size(); ++run.next)
        fail(lines[run.next], "not reached: the level ended at tick " + std::to_string(run.levelTicks));
    const PlayerInfo& player = GameState::instance()->players[0];
    std::fprintf(run.report, "result %s kills %d score %d\n",
                 level().result.empty() ? "none" : Tolm::narrow(level().result).c_str(), player.mission.kills,
                 player.mission.score);
    std::fflush(run.report);
}

// The game's own mode, as the program runs it. A flow never comes back: the menu's exit ends
// the process, as does a failed step.
void runFlow() {
    Tolm::runSelectedMode();
    // The demo's flow comes back when its briefing's quit is confirmed.
    if (run.flow->gameEnded() && Tolm::getRunModeName() == "demo") {
        std::fflush(nullptr);
        Tolm::exitAtOnce(0);
    }
    report("FAILED the game's flow returned");
    std::fflush(nullptr);
    Tolm::exitAtOnce(1);
}

// Output beside the frame pictures; the run's own lines on the standard output it had.
bool openReport(const std::string& scriptPath, std::string& log) {
    const int reportFd = dup(STDOUT_FILENO);
    run.report = fdopen(reportFd, "w");
    if (run.report == nullptr) return false;
    std::filesystem::create_directories(TOLM_MISSION_OUTPUT);
    log = std::string(TOLM_MISSION_OUTPUT) + "/" + std::filesystem::path(scriptPath).stem().string() + ".log";
    // The loader's worker announces its first sleep on standard output: the stream is swapped
    // (and its buffer freed) only once it has.
    if (!Tolm::Test::eventually([] { return Tolm::backgroundLoader().sleeping(); })) return false;
    if (std::freopen(log.c_str(), "w", stdout) == nullptr) return false;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (chdir(TOLM_RUN_DIR) != 0) {
        std::fprintf(run.report, "the run folder %s is missing\n", TOLM_RUN_DIR);
        return false;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Tolm::setShellClockForTests(&readClock);
    Tolm::setPassHookForTests(&onPass);
    Tolm::setRunEndHookForTests(&onRunEnd);
    Tolm::setAtOnceExitHookForTests(&onExitAtOnce);
    Tolm::setShellSleepForTests(&sleepOutsideLevel);
    Tolm::setMouseButtonReaderForTests(&readHeldButtons);
    Tolm::Engine::setRenderFactory(&makeReadBackRender);
    return true;
}

int startGame(const std::string& log, const char* mode, void (*runWith)()) {
    std::string modeOption = "--mode", modeName = mode;
    char name[] = "tolm";
    char* argv[] = {name, modeOption.data(), modeName.data(), nullptr};
    if (!Tolm::readProgramOptions(3, argv)) return 2;
    const int status = Tolm::runProgram(3, argv, {&loadSettings, runWith});
    std::fflush(stdout);
    if (status != 0) {
        std::fprintf(run.report, "the game ended with status %d (log: %s)\n", status, log.c_str());
        return 2;
    }
    return 0;
}

}  // namespace

void pushKey(const std::string& name, bool down) {
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&event);
}

// The held-button reader follows the pushed buttons: pushed events do not move SDL's own.
void pushButton(bool right, bool down) {
    const uint32_t mask = right ? SDL_BUTTON_RMASK : SDL_BUTTON_LMASK;
    run.heldButtons = down ? (run.heldButtons | mask) : (run.heldButtons & ~mask);
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId();
    event.button.button = static_cast<uint8_t>(right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = run.pointerX;
    event.button.y = run.pointerY;
    SDL_PushEvent(&event);
}

void pushText(const std::string& character) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId();
    character.copy(event.text.text, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
}

void report(const std::string& line) {
    std::fprintf(run.report, "%s\n", line.c_str());
    std::fflush(run.report);
}

int playScript(const Script& script) {
    run = Run{};
    run.script = &script;
    std::string log;
    if (!openReport(script.path, log)) return 2;
    if (const int status = startGame(log, "game", &runMode); status != 0) return status;
    std::fprintf(run.report, "%d checks, %d failed\n", run.checks, run.failures);
    std::fflush(run.report);
    return run.failures == 0 ? 0 : 1;
}

int playFlow(const FlowScript& script, FlowMode mode) {
    run = Run{};
    static Script none;
    run.script = &none;
    FlowPlayer flow(
        script, mode == FlowMode::Game,
        [](const Script& mission) {
            run.script = &mission;
            run.next = 0;
            run.levelTicks = 0;
            run.seeded = false;
            run.missionPlaying = true;
        },
        [] { return run.missionPlaying; });
    run.flow = &flow;
    std::atexit(&onGameEnd);
    Tolm::setRunModes(Tolm::gameRunModes());
    std::string log;
    if (!openReport(script.path, log)) return 2;
    return startGame(log, mode == FlowMode::Demo ? "demo" : "game", &runFlow) == 0 ? 1 : 2;
}

}  // namespace MissionRun
