#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "audio/manager/SoundManager.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/IdleRender.h"
#include "frame/Engine.h"
#include "game/BenchGame.h"
#include "game/gui/LayoutGUI.h"
#include "game/menus/MenuManager.h"
#include "game/menus/Options.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "startup/EngineStatics.h"

// One pass of the run loop for the options screen on its audio page, with the mouse and three
// pads attached: one tick (device watch, controller list, pad navigation, page input) and one
// frame (the page drawers and the layout), on the do-nothing renderer of BM_FrameHandOff. The
// run loop's clock moves one tick a pass. Its time less BM_FrameHandOff's is what the screen
// costs a frame. Sample data from the run folder.
namespace {

benchmark::State* runningState = nullptr;
int64_t fakeNow = 0;

int64_t fakeClock() { return fakeNow; }

void nextPass() {
    fakeNow += 10000;
    newOptions* options = newOptions::instance();
    if (options->page != newOptions::kPageAudio) options->page = options->targetPage = newOptions::kPageAudio;
    if (!runningState->KeepRunning()) options->finish(u"");
}

}  // namespace

static void BM_OptionsPass(benchmark::State& state) {
    Tolm::Bench::IdleRender render;
    if (!Tolm::Bench::startIdleEngine(render)) {
        state.SkipWithError("the engine did not start");
        return;
    }
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr || chdir(TOLM_RUN_DIR) != 0) {
        Tolm::Bench::stopIdleEngine();
        state.SkipWithError("no run folder: build sample-data");
        return;
    }
    registerStandardRecognizers();
    Tolm::localisation.load("en");
    BenchGame::setInputSlots(3);
    GameState& game = *GameState::instance();
    for (PlayerInfo& player : game.players) player.active = 1;
    game.setMainPlayer(0);

    newOptions* options = newOptions::instance();
    options->load();
    Tolm::backgroundLoader().setPaused(false);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!options->isLoaded() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (options->isLoaded()) {
        runningState = &state;
        Tolm::setShellClockForTests(&fakeClock);
        Tolm::setPassHookForTests(&nextPass);
        options->show(nullptr, false, false, false);
        Tolm::setPassHookForTests(nullptr);
        Tolm::setShellClockForTests(nullptr);
    } else {
        state.SkipWithError("the options screen did not load");
    }
    options->unload();
    newOptions::instance(true);
    menuManagerModul::instance(true);
    BenchGame::setInputSlots(0);
    GameState::instance(true);
    PlayerControls::instance(true);
    SoundManager::instance(true);
    clearRecognizersForTests();
    resetRunLoopForTests();
    resetGuiState();
    if (chdir(cwd) != 0) state.SkipWithError("could not go back to the working folder");
    Tolm::Bench::stopIdleEngine();
}
BENCHMARK(BM_OptionsPass);
