#pragma once
// Durations as the menus show them.
#include "engine/core/WideString.h"

namespace Tolm {

// Seconds as "<h>h <m>m <s>s": hours only when there are any, minutes when there are any or
// hours are shown, seconds always: 59 -> "59s", 61 -> "1m 1s", 3600 -> "1h 0m 0s".
// Negative input is divided the same way (truncating toward zero), so -61 gives "-1s".
WString formatDuration(int seconds);

}  // namespace Tolm
