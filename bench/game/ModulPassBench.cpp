#include <benchmark/benchmark.h>

#include "audio/manager/SoundManager.h"
#include "engine/IdleRender.h"
#include "frame/Engine.h"
#include "game/shell/IdleScreen.h"
#include "game/shell/Modul.h"
#include "game/shell/ShellClock.h"

// One pass of the run loop for a popup over a drawn parent: both chains, a presented frame on
// the do-nothing renderer of BM_FrameHandOff, and the ticks and input polls the real clock
// makes due. Its time less BM_FrameHandOff's is what the loop itself costs a frame.
namespace {

using BenchScreen = IdleScreen;

benchmark::State* runningState = nullptr;
BenchScreen* runningPopup = nullptr;

// Each pass is one iteration; the loop ends when the benchmark has measured enough.
void nextPass() {
    if (!runningState->KeepRunning()) runningPopup->finish(u"");
}

}  // namespace

static void BM_ModulPass(benchmark::State& state) {
    Tolm::Bench::IdleRender render;
    if (!Tolm::Bench::startIdleEngine(render)) {
        state.SkipWithError("the engine did not start");
        return;
    }
    BenchScreen parent, popup;
    parent.enter();
    runningState = &state;
    runningPopup = &popup;
    Tolm::setPassHookForTests(&nextPass);
    popup.run(&parent, true, false);
    Tolm::setPassHookForTests(nullptr);
    Tolm::Bench::stopIdleEngine();
    SoundManager::instance(true);
}
BENCHMARK(BM_ModulPass);
