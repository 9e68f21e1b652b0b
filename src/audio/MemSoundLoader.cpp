/*
 * Serves frames from memory the caller keeps alive, moving a cursor forward with each interleaved
 * read; planar and converted reads come from the base class on top of it.
 */
#include "audio/MemSoundLoader.h"

#include <algorithm>
#include <cstring>

#include "audio/SampleType.h"

namespace Tolm {

// A negative frame count is still reported by format but leaves nothing to read.
MemSoundLoader::MemSoundLoader(const void* data, int type, int channels, int rate, int64_t frames)
    : cursor_(static_cast<const uint8_t*>(data)),
      bits_(sampleBits(type)),
      type_(type),
      channels_(channels),
      rate_(rate),
      frames_(frames),
      left_(std::max<int64_t>(frames, 0)) {}

int MemSoundLoader::readInterleaved(void* buffer, int frames) {
    if (frames <= 0 || bits_ <= 0 || channels_ <= 0) return 0;
    const int64_t n = std::min<int64_t>(frames, left_);
    // Multiplying before dividing keeps sample widths below 8 bits from rounding to zero.
    const int64_t bytes = n * bits_ * channels_ / 8;
    std::memcpy(buffer, cursor_, static_cast<size_t>(bytes));
    cursor_ += bytes;
    left_ -= n;
    return static_cast<int>(n);
}

void MemSoundLoader::format(int* type, int* channels, int* rate, int64_t* frames, int64_t* bytes) {
    *type = type_;
    *channels = channels_;
    *rate = rate_;
    *frames = frames_;
    *bytes = -1;
}

}  // namespace Tolm
