#pragma once
// How many copies of one effect may play at once. A record belongs to one loaded buffer and
// goes when that buffer is unloaded; the rules from "data/limits.txt" give the maximum by
// sound name.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/mixer/SoundHandle.h"

namespace Tolm {
class Sound_Buffer;
}

struct SoundLimit {
    Tolm::Sound_Buffer* buffer = nullptr;
    int32_t maximum = 0;
    int32_t playing = 0;
    std::vector<SoundHandle> handles;  // 0 = empty cell
};

struct SoundLimitRule {
    std::string name;
    int32_t limit = 0;
};
