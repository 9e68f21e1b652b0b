#pragma once
// What the game benchmarks share: a level whose own tick does nothing, since each benchmark
// drives the part it measures itself, and the grid of named nodes the combat ones stand on.
#include <cstdint>
#include <string>

#include "engine/math/Matrix44.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "input/Input.h"

namespace BenchGame {

class IdleLevel : public Level::Level {
public:
    void update() override {}
};

inline Tolm::Matrix44 translation(float x, float y) {
    Tolm::Matrix44 m;
    m.m[3][0] = x, m.m[3][1] = y;
    return m;
}

// "<stem><i>", built by appending: GCC 12 warns wrongly on `"literal" + std::string&&`.
inline std::string numbered(const char* stem, int i) {
    std::string name = stem;
    name += std::to_string(i);
    return name;
}

// Pads in the first `pads` input slots and nothing in the others, the controls polled once.
// Benchmarks that plug pads unplug them again (0) when they end: a pad left in a slot has a
// later level tick in the same process ask a second player to sign in, which waits for ever.
inline void setInputSlots(int pads) {
    for (int slot = 0; slot < Tolm::kInputSlots; ++slot) {
        Tolm::InputEvent event;
        event.kind = Tolm::kInputDeviceValue;
        event.slot = static_cast<uint8_t>(slot);
        event.device.connect.type = slot < pads ? Tolm::kDevicePad : Tolm::kDeviceNone;
        event.device.connect.viewSelector = 0;
        Tolm::inputQueue().push(event);
    }
    Tolm::drainInputEvents(~uint64_t{0});
    PlayerControls::instance()->poll();
}

}  // namespace BenchGame
