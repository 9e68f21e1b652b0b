#pragma once
// Frames already in memory (not owned), read interleaved from the start to the end once.
#include <cstdint>

#include "audio/BasicSoundLoader.h"

namespace Tolm {

class MemSoundLoader final : public BasicSoundLoader {
public:
    MemSoundLoader(const void* data, int type, int channels, int rate, int64_t frames);

    // Copies min(frames, frames left) frames and advances.
    int readInterleaved(void* buffer, int frames) override;
    // Byte length -1.
    void format(int* type, int* channels, int* rate, int64_t* frames, int64_t* bytes) override;

private:
    const uint8_t* cursor_;
    int bits_;
    int type_;
    int channels_;
    int rate_;
    int64_t frames_;
    int64_t left_;
};

}  // namespace Tolm
