#include "game/shell/Modul.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/Program.h"
#include "app/StopSignal.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "engine/files/PathLookup.h"
#include "engine/math/Screen.h"
#include "engine/strings/NumberText.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "input/Input.h"
#include "game/shell/Fonts.h"
#include "game/shell/GuiState.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ShellClock.h"
#include "game/shell/ShellGame.h"
#include "game/shell/StartupSettings.h"
#include "scene/object/Object.h"
#include "startup/ExitAtOnce.h"
#include "startup/EngineStatics.h"

Tolm::Matrix34 listenerMatrix;

namespace {

constexpr int64_t kTickMicros = 10000;
constexpr int64_t kSlowTickMicros = 40000;
constexpr int64_t kMaxBacklogMicros = 2500000;
constexpr int64_t kPollMicros = 16666;
constexpr int64_t kPumpMicros = 33000;
constexpr int64_t kDotsMicros = 2500000;
// Empty frames while a screen loads: about 200 a second keep the window answering.
constexpr auto kLoadWaitRest = std::chrono::milliseconds(5);
constexpr unsigned kKeyF11 = 0x7A;
constexpr unsigned kKeyF12 = 0x7B;
// Effects, voices and ambience follow slow motion; music and the interface keep their pitch.
constexpr int kSlowedCategories = kSoundEffect | kSoundVoice | kSoundAmbient;

struct RunLoopState {
    Modul* current = nullptr;
    int64_t deadline = 0;
    bool firstEnter = true;
    bool slowMotion = false;
    bool pollTimeSet = false;
    int64_t lastPoll = 0;
    int64_t lastPump = -100000000;
    int64_t lastDots = -100000000;
    int dots = 0;
    bool minimized = false;
};

RunLoopState loop;

void (*screenLoadHook)(Modul&) = nullptr;

void beginShellFrame() { Tolm::engine.beginFrame(&Tolm::renderViews[0], 0); }

// The parent takes part in a chain when it is set, asked for and not the screen itself.
bool parentJoins(const Modul& screen, bool wanted) {
    return screen.parent != nullptr && wanted && screen.parent != &screen;
}

void pollInput(int64_t now) {
    if (!loop.pollTimeSet) {
        loop.lastPoll = now;
        loop.pollTimeSet = true;
    }
    const int64_t since = now - loop.lastPoll;
    if (since < kPollMicros) return;
    pumpMessagesOrLeave();
    PlayerControls* controls = PlayerControls::instance();
    controls->poll();
    controls->updatePointers();
    loop.lastPoll = now;
}

// Long synchronous loads stay responsive without flooding the message queue.
void pumpIfDue() {
    const int64_t now = Tolm::shellClock();
    if (now - loop.lastPump <= kPumpMicros) return;
    pumpMessagesOrLeave();
    loop.lastPump = now;
}

// The two compressors' meters in "Bonus" at 0.8 of its size, near the screen's top left corner.
// Each line is far wider than the gap between two points on one row, so the lines are stacked
// and start at the left margin: centred on points near the edge they covered each other and ran
// off the screen.
void drawCompressorReadout() {
    using Meter = void (SoundManager::*)(float*, float*, float*) const;
    const struct {
        const char16_t* label;
        Meter meter;
    } lines[] = {{u"comp: IN:", &SoundManager::effectsCompressorMeter},
                 {u"lim: IN:", &SoundManager::masterCompressorMeter}};
    Tolm::FontRecord font = Tolm::fontByName(u"Bonus");
    font.size *= 0.8f;
    const SoundManager* sound = SoundManager::instance();
    constexpr float kMargin = 0.05f;
    // Text lines are twice the font's size high.
    const float lineHeight = 2.0f * font.size;
    float y = -0.8f;
    for (const auto& line : lines) {
        float level = 0.0f, gain = 0.0f, output = 0.0f;
        (sound->*line.meter)(&level, &gain, &output);
        const Tolm::WString text = line.label + Tolm::toWStringFloat(level) + u" gain:" + Tolm::toWStringFloat(gain) +
                                   u" out:" + Tolm::toWStringFloat(output);
        const float left = kMargin - Tolm::screenAspect;
        Tolm::drawText(text, font, {left, y, 2.0f * Tolm::screenAspect - 2.0f * kMargin, 0.0f}, 1, true, 1.0f, 0, 1.0f,
                       1.0f, 1.0f);
        y += lineHeight;
    }
}

void followMinimizedWindow() {
    const bool minimized = Tolm::isMinimized();
    if (minimized != loop.minimized) SoundManager::instance()->pauseCategories(kSoundAllCategories, minimized);
    loop.minimized = minimized;
}

}  // namespace

Modul::Modul() = default;
Modul::~Modul() = default;

Tolm::Rect Modul::pictureArea() const { return Tolm::canvasToScreen({0.0f, 0.0f, 1.0f, 1.0f}, Tolm::kUiScale); }

Modul* Modul::current() { return loop.current; }

void Modul::finish(const Tolm::WString& text) {
    result = text;
    finished = true;
    pumpMessagesOrLeave();
}

void Modul::load() {
    if (screenLoadHook != nullptr) screenLoadHook(*this);
    loadResources();
    loaded = true;
}

void Modul::unload() {
    beginShellFrame();
    Tolm::endShellFrame(Tolm::kFramePresent);
    images.releaseAll(Tolm::backgroundLoader(), [](const std::string&) {});
    objects.releaseAll(Tolm::backgroundLoader(),
                       [](const std::string& path) { std::printf("UNLOADING : %s\n", path.c_str()); });
    loaded = false;
}

bool Modul::isLoaded() {
    if (!loaded) return false;
    if (!images.allSettled(Tolm::backgroundLoader(), [](Tolm::Image& image) { return image.isReady(); }))
        return false;
    return objects.allSettled(Tolm::backgroundLoader(),
                              [](Tolm::Object& object) { return object.scene() != nullptr || object.isReady(); });
}

void Modul::presentUntilLoaded() {
    if (isLoaded()) return;
    for (;;) {
        beginShellFrame();
        Tolm::endShellFrame(Tolm::kFramePresent | Tolm::kFrameUnused);
        pumpMessagesOrLeave();
        if (isLoaded()) return;
        std::this_thread::sleep_for(kLoadWaitRest);
    }
}

Tolm::Image* Modul::loadImage(const std::string& path, bool mipmapped) {
    if (!Tolm::acceptDataPath(path)) return nullptr;
    pumpIfDue();
    Tolm::Image* image = images.get(path, [&] {
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        const int64_t key = ZQ_BGLoader_base::priorityKey(path.c_str(), ZQ_BGLoader_tolm::kImageClass);
        return mipmapped ? loader.loadMipmapImageAs<Tolm::Image>(path, key) : loader.loadImageAs<Tolm::Image>(path, key);
    });
    pumpIfDue();
    return image;
}

Tolm::Object* Modul::loadObject(const std::string& path) {
    if (!Tolm::acceptDataPath(path)) return nullptr;
    pumpIfDue();
    Tolm::Object* object = objects.get(path, [&] {
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        return loader.loadObjectAs<Tolm::Object>(
            path, true, ZQ_BGLoader_base::priorityKey(path.c_str(), ZQ_BGLoader_tolm::kObjectClass));
    });
    pumpIfDue();
    return object;
}

bool Modul::tickDue() {
    if (!loop.slowMotion && Tolm::keyWasDown(kKeyF11))
        loop.slowMotion = true;
    else if (loop.slowMotion && Tolm::keyWasDown(kKeyF12))
        loop.slowMotion = false;

    const int64_t now = Tolm::shellClock();
    const int64_t late = now - loop.deadline;
    if (late > kMaxBacklogMicros) {
        loop.deadline = now;
        return false;
    }
    if (now <= loop.deadline) return false;
    const bool slow = slowMotion || loop.slowMotion;
    loop.deadline += slow ? kSlowTickMicros : kTickMicros;
    SoundManager::instance()->setCategoriesPitch(kSlowedCategories, slow ? 0.25f : 1.0f);
    return true;
}

void Modul::enter() {
    slowMotion = false;
    if (loop.firstEnter) {
        loop.deadline = Tolm::shellClock();
        loop.firstEnter = false;
    }
    finished = false;
    // Select still held as a screen starts was pressed for what ran before it: the screen's
    // buttons take no click from it until it is let go (a question would answer itself).
    takeHeldSelect();
    starting_ = true;
    start();
    starting_ = false;
    while (tickDue()) {
    }
}

Tolm::WString Modul::run(Modul* parentScreen, bool withParentDrawn, bool withParentUpdated) {
    if (isRunning()) {
        Tolm::logError(Tolm::engineLog, "screen %s is already running and does not run again inside itself\n",
                       name.c_str());
        return {};
    }
    Modul* const outer = loop.current;
    loop.current = this;
    running_ = true;
    parent = parentScreen;
    drawParent = withParentDrawn;
    updateParent = withParentUpdated;
    enter();
    while (tickDue()) pumpMessagesOrLeave();
    beginShellFrame();
    Tolm::endShellFrame(0);

    while (!finished) {
        Tolm::runPassHook();
        frameUpdateChain();
        beginShellFrame();
        renderChain();
        Tolm::endShellFrame(Tolm::kFramePresent | Tolm::kFrameUnused);
        pollInput(Tolm::shellClock());
        // Closing the window, Ctrl+C and SIGTERM leave the game as the main menu's exit does,
        // from any screen: the modal loops have no other way out.
        if (Tolm::closeRequested() || Tolm::stopRequested()) Tolm::exitAtOnce(0);
        // A pass catches up no more than the backlog the loop keeps. Ticks that each take longer
        // than they cover would otherwise run on for as long as the backlog takes to pass that
        // limit, which it grows towards only by their excess: minutes without a frame, an input
        // poll or a look at a close request.
        int64_t caughtUp = 0;
        while (!finished && caughtUp <= kMaxBacklogMicros) {
            const int64_t before = loop.deadline;
            if (!tickDue()) break;
            caughtUp += loop.deadline - before;
            updateChain();
            followMinimizedWindow();
            SoundManager::instance()->tick();
        }
    }
    Tolm::runRunEndHook();
    parent = nullptr;
    running_ = false;
    loop.current = outer;
    return result;
}

void Modul::frameUpdateChain() {
    if (parentJoins(*this, drawParent)) parent->frameUpdateChain();
    frameUpdate();
}

void Modul::updateChain() {
    if (ShellGame* game = shellGame()) game->tick(false);
    if (parentJoins(*this, updateParent)) parent->updateChain();
    update();
}

void Modul::renderChain() {
    if (parentJoins(*this, drawParent)) parent->renderChain();
    render();
    if (ShellGame* game = shellGame()) game->drawBubble();
    SoundManager::instance()->updateListener(listenerMatrix);
    if (Tolm::startupSettings.compressorReadout) drawCompressorReadout();
}

void pumpMessagesOrLeave() {
    Tolm::pumpMessages();
    if (Tolm::closeRequested() || Tolm::stopRequested()) Tolm::exitAtOnce(0);
}

void loadingKeepAlive(int mode) {
    const int64_t now = Tolm::shellClock();
    const int64_t sincePump = now - loop.lastPump;
    if (sincePump < 0 || sincePump <= kPumpMicros) return;
    pumpMessagesOrLeave();
    ShellGame* const game = mode == 2 ? shellGame() : nullptr;
    if (game != nullptr) {
        Modul* const screen = Modul::current();
        if (screen == nullptr || !screen->isStarting()) game->updatePlayers(screen, false);
        game->tick(false);
    }
    loop.lastPump = now;
    if (mode != 0 && mode != 2) return;
    const int64_t sinceDots = now - loop.lastDots;
    if (sinceDots < 0 || sinceDots <= kDotsMicros) return;
    loop.dots = (loop.dots + 1) % 4;
    if (loop.dots == 0) loop.dots = 1;
    loop.lastDots = now;
    beginShellFrame();
    const Tolm::WString dots(static_cast<size_t>(loop.dots), u'.');
    // The dots run from the program's start, before the font table is built: none drawn till then.
    if (const Tolm::FontRecord* font = Tolm::findFont(u"WhiteStd", Tolm::Probe::KeepAliveDotsFont))
        Tolm::drawText(dots, *font, {-1.0f, -1.0f, 2.0f, 2.0f}, 0, true, 1.0f, 0, 1.0f, 1.0f, 1.0f);
    if (game != nullptr) game->drawBubble();
    Tolm::endShellFrame(Tolm::kFramePresent);
}

int keepAliveDots() { return loop.dots; }

void resetRunLoopForTests() { loop = RunLoopState{}; }

void setScreenLoadHookForTests(void (*hook)(Modul& screen)) { screenLoadHook = hook; }
