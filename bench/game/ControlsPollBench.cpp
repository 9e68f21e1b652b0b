/*
 * Sets up three virtual pads through SDL and waits until the engine's input layer reports a device
 * in each of the first three slots. Both benchmarks build their own set of pads and are skipped
 * with an error if the pads do not appear. The pads hold fixed values and no input is pumped
 * inside the timed loops, so each iteration works on the same state. The pads go away when the
 * benchmark function returns, early or not.
 */
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <thread>
#include <vector>

#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"
#include "input/Devices.h"
#include "input/Input.h"
#include "platform/window/WindowMessages.h"

// The controls' poll and pointer update for the mouse and three pads (SDL's virtual game
// controllers), against BM_InputReadsReference: the same engine getters read once each into a
// sum. Their ratio is what turning raw input into logical buttons and pointers costs.
namespace {

constexpr int kPads = 3;

// Attaches the pads for as long as the object lives. The constructor cannot report failure, so
// callers have to ask ready() before they measure.
class AttachedPads {
public:
    AttachedPads() {
        if (!Tolm::initDirectInput()) return;
        for (int i = 0; i < kPads; ++i) {
            SDL_VirtualJoystickDesc desc{};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = "bench pad";
            const int index = SDL_JoystickAttachVirtualEx(&desc);
            if (index < 0) return;
            // The virtual axes and buttons are set through an open joystick, so the handle is kept
            // until the destructor.
            SDL_Joystick* handle = SDL_JoystickOpen(index);
            handles_.push_back(handle);
            // Some deflection and a held button, so that the reads are not all zero.
            SDL_JoystickSetVirtualAxis(handle, SDL_CONTROLLER_AXIS_LEFTX, 20000);
            // SDL axes run from -32768 to 32767, so this is about 92 percent of full deflection.
            SDL_JoystickSetVirtualAxis(handle, SDL_CONTROLLER_AXIS_RIGHTY, -30000);
            SDL_JoystickSetVirtualButton(handle, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
        }
        // The engine learns of the new pads only by pumping, and not necessarily at once. The wait
        // ends as soon as all are there, or after 30 rounds of 100 ms, about three seconds.
        for (int attempt = 0; attempt < 30 && !ready(); ++attempt) {
            Tolm::pumpInput();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~AttachedPads() {
        // The handles are closed before their devices are detached.
        for (SDL_Joystick* handle : handles_) SDL_JoystickClose(handle);
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        // One more pump lets the input layer take in the removals before it is closed.
        Tolm::pumpInput();
        Tolm::closeInputDevices();
    }
    static bool ready() {
        for (int slot = 0; slot < kPads; ++slot)
            if (Tolm::inputDeviceType(slot) == Tolm::kDeviceNone) return false;
        return true;
    }

private:
    std::vector<SDL_Joystick*> handles_;
};

}  // namespace

static void BM_ControlsPoll(benchmark::State& state) {
    AttachedPads pads;
    if (!AttachedPads::ready()) {
        state.SkipWithError("the virtual pads did not connect");
        return;
    }
    PlayerControls* controls = PlayerControls::instance();
    // Called here so that construction on a first use stays out of the timed loop.
    GameState::instance();
    for (auto _ : state) {
        controls->poll();
        controls->updatePointers();
        benchmark::DoNotOptimize(controls->current);
        benchmark::DoNotOptimize(controls->pointers);
    }
    PlayerControls::instance(true);
}
BENCHMARK(BM_ControlsPoll);

static void BM_InputReadsReference(benchmark::State& state) {
    AttachedPads pads;
    if (!AttachedPads::ready()) {
        state.SkipWithError("the virtual pads did not connect");
        return;
    }
    const unsigned keys[] = {'A', 'D', 'S', 'W', 'G', Tolm::VKey::kEscape, Tolm::VKey::kReturn, Tolm::VKey::kSpace,
                             Tolm::VKey::kF1, Tolm::VKey::kF1 + 1, Tolm::VKey::kF1 + 2, Tolm::VKey::kF1 + 3};
    for (auto _ : state) {
        // Adding everything into one sum, which is then handed to DoNotOptimize, keeps the
        // compiler from dropping the reads. One iteration makes 72 getter calls: 12 keys, 3 for
        // the pointer and 19 for each of the three pads.
        float sum = 0.0f;
        for (unsigned key : keys) sum += static_cast<float>(Tolm::keyDown(key));
        sum += static_cast<float>(Tolm::pointerButtons(0));
        sum += Tolm::pointerDeltaX(0) + Tolm::pointerDeltaY(0);
        for (int slot = 0; slot < kPads; ++slot) {
            sum += static_cast<float>(Tolm::inputDeviceType(slot));
            for (int id = 2; id <= 9; ++id) sum += Tolm::inputFloat(slot, id);
            for (int id = 14; id <= 21; ++id) sum += Tolm::inputFloat(slot, id);
            for (int id = 29; id <= 30; ++id) {
                const Tolm::Vec2 v = Tolm::inputVec2(slot, id);
                sum += v.x + v.y;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_InputReadsReference);
