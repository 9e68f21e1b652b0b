#include "game/shell/PointerFreeze.h"

bool levelPointerFrozen() { return false; }
