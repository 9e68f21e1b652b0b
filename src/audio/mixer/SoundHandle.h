#pragma once
// The handle of a started sound: slot index in the low 16 bits, the slot's generation (low 16
// bits) in the high 16 bits. 0 means nothing was started; no started sound ever gets 0.
#include <cstdint>

using SoundHandle = int32_t;
