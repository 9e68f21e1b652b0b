/*
 * Keeps the address of the level's flag, not a copy, so the flag must outlive its binding.
 */
#include "game/shell/PointerFreeze.h"

namespace {
const bool* frozenFlag = nullptr;
}

bool levelPointerFrozen() { return frozenFlag != nullptr && *frozenFlag; }
void bindPointerFreeze(const bool* flag) { frozenFlag = flag; }
const bool* pointerFreezeSource() { return frozenFlag; }
