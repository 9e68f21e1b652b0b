/*
 * Polls the listened players' devices and stops at the first aimed one that meets the condition.
 */
#include "game/shell/EndTest.h"

#include "game/shell/PlayerControls.h"
#include "input/Input.h"

namespace {
constexpr int kMoveOutVector = 72;
}

bool MoveoutIconTest::test() {
    PlayerControls* controls = PlayerControls::instance();
    for (int player : controls->listenedPlayers()) {
        const int type = controls->deviceType(player);
        if (type != kControlsAimedA && type != kControlsAimedB) continue;
        // The comparison is exact: even a tiny nonzero x does not count.
        if (Tolm::inputVec3X(controls->deviceBinding(player).device, kMoveOutVector) == 0.0f) return true;
    }
    return false;
}
