// The input pump against SDL's own event drain: the same 256 window events (keys, text, moves,
// buttons, wheel) pushed each time, with four virtual pads attached to both. Runs headless
// (SDL's offscreen driver) when there is no display.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>

#include "input/Devices.h"
#include "input/Input.h"

namespace {

struct InputBenchSetup {
    SDL_Window* window = nullptr;
    bool ready = false;

    InputBenchSetup() {
        // Has to come before SDL_InitSubSystem, which picks the driver. The final 0 keeps a driver
        // already named in the environment.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // Each early return leaves ready false, which makes the benchmarks skip instead of
        // measuring a partial setup.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || !Tolm::initDirectInput()) return;
        window = SDL_CreateWindow("input bench", 0, 0, 320, 200, SDL_WINDOW_HIDDEN);
        for (int i = 0; i < 4; ++i) {
            SDL_VirtualJoystickDesc desc{};
            // SDL refuses a virtual joystick description whose version field isn't set to this
            // value.
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = "bench pad";
            if (SDL_JoystickAttachVirtualEx(&desc) < 0) return;
        }
        // The pads connect at the first pumps.
        Tolm::pumpInput();
        // This wait is paid once, inside the shared setup, and never in a timed loop.
        SDL_Delay(1100);
        Tolm::pumpInput();
        // A failed window creation is noticed only here.
        ready = window != nullptr && Tolm::inputDeviceType(3) == Tolm::kDevicePad;
    }
};

InputBenchSetup& setup() {
    static InputBenchSetup instance;
    return instance;
}

// 32 rounds of eight events.
void pushEvents(SDL_Window* window) {
    const uint32_t id = SDL_GetWindowID(window);
    for (int i = 0; i < 32; ++i) {
        // SDL_PushEvent copies the event into its queue, so this local can be changed to a key-up
        // and pushed again.
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = id;
        // Letters wrap after 26 rounds: round 27 uses B again, as does the text event below.
        e.key.keysym.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i % 26);
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.windowID = id;
        t.text.text[0] = static_cast<char>('a' + i % 26);
        SDL_PushEvent(&t);
        for (int m = 0; m < 3; ++m) {
            SDL_Event move{};
            move.type = SDL_MOUSEMOTION;
            move.motion.windowID = id;
            // Round 5 moves through x 15, 16 and 17 at y 25.
            move.motion.x = 10 + i + m, move.motion.y = 20 + i;
            move.motion.xrel = 1, move.motion.yrel = 0;
            SDL_PushEvent(&move);
        }
        SDL_Event button{};
        // Even rounds press and odd ones release. Round 31 is the last, so each batch ends with
        // the button up.
        button.type = i % 2 == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        button.button.windowID = id;
        button.button.button = SDL_BUTTON_LEFT;
        button.button.x = 10 + i, button.button.y = 20 + i;
        SDL_PushEvent(&button);
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.windowID = id;
        wheel.wheel.y = 1;
        SDL_PushEvent(&wheel);
    }
}

// Both benchmarks push the same events and then drain them their own way.
template <typename Drain>
void pumpBenchmark(benchmark::State& state, Drain drain) {
    InputBenchSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("no window or no virtual pads");
        return;
    }
    for (auto _ : state) {
        // Pushing is timed too, at the same cost for both benchmarks, so their difference comes
        // from the drain. The drain should empty the queue, or events would build up across
        // iterations.
        pushEvents(s.window);
        drain();
    }
    // 32 rounds of 8 events; this must change along with pushEvents.
    state.SetItemsProcessed(state.iterations() * 256);
}

void BM_PumpInput(benchmark::State& state) {
    pumpBenchmark(state, [] { Tolm::pumpInput(); });
}
BENCHMARK(BM_PumpInput);

void BM_SdlEventDrain(benchmark::State& state) {
    // SDL_PollEvent hands out one event per call and returns 0 once the queue is empty.
    pumpBenchmark(state, [] {
        SDL_Event event;
        while (SDL_PollEvent(&event)) benchmark::DoNotOptimize(event);
    });
}
BENCHMARK(BM_SdlEventDrain);

}  // namespace
