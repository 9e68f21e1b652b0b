#include "render/programs/BlendTable.h"

#include <atomic>

#include "engine/core/Log.h"

namespace Tolm_render {

namespace {

// Engine blend codes: operation 0 ADD; factors 0 ZERO, 1 ONE, 2 SRC_COLOR, 4 SRC_ALPHA,
// 5 ONE_MINUS_SRC_ALPHA, 6 DST_COLOR, 8 DST_ALPHA.
constexpr BlendState kBlendTable[kQuadBlendModeCount] = {
    {false, 0, 1, 0, 1, 0},  // off
    {true, 0, 4, 5, 4, 5},   // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
    {true, 0, 4, 1, 4, 1},   // SRC_ALPHA, ONE
    {true, 0, 6, 0, 8, 0},   // DST_COLOR, ZERO; DST_ALPHA, ZERO
    {true, 0, 6, 2, 8, 4},   // DST_COLOR, SRC_COLOR; DST_ALPHA, SRC_ALPHA
    {true, 0, 1, 5, 1, 5},   // ONE, ONE_MINUS_SRC_ALPHA
    {false, 0, 1, 0, 1, 0},  // off
};

std::atomic<bool> loggedBadMode{false};

}  // namespace

bool quadBlendState(int32_t mode, BlendState& out) {
    if (mode < 0 || mode >= kQuadBlendModeCount) {
        if (!loggedBadMode.exchange(true))
            Tolm::logWarning(Tolm::engineLog, "Quad blend mode %d is not one of 0..6; such quads are not drawn\n", mode);
        return false;
    }
    out = kBlendTable[mode];
    return true;
}

}  // namespace Tolm_render
