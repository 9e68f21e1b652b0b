#pragma once
// Sample format codes shared by the loaders, the sound buffers and the device layer.
#include <cstdint>

namespace Tolm {

enum SampleType : int32_t {
    kSampleNone = 0,
    kSampleU8 = 1,
    kSampleS8 = 2,
    kSampleS16LE = 3,
    kSampleS16BE = 4,
    kSampleF32LE = 5,
    kSampleF32BE = 6,
    kSample4BitA = 7,
    kSample4BitB = 8,
    kSampleCompressed = 10,  // a compressed device format: recognised, never played here
};

// Bits per sample: 8, 16, 32 or 4; -1 for codes without a fixed size (10 and unknown codes).
int sampleBits(int type);
// The device type a code plays as: 1 (8-bit), 3 (16-bit), 5 (float) or 10; 0 = not playable.
int playableType(int type);

}  // namespace Tolm
