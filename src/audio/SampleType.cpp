/*
 * Maps sample type codes to their size in bits and to the type the device plays them as.
 */
#include "audio/SampleType.h"

namespace Tolm {

int sampleBits(int type) {
    switch (type) {
        case kSampleU8:
        case kSampleS8: return 8;
        case kSampleS16LE:
        case kSampleS16BE: return 16;
        case kSampleF32LE:
        case kSampleF32BE: return 32;
        case kSample4BitA:
        case kSample4BitB: return 4;
        default: return -1;
    }
}

int playableType(int type) {
    switch (type) {
        case kSampleU8:
        case kSampleS8: return kSampleU8;
        // Both byte orders share one little-endian device type, so big-endian data needs swapping
        // before it plays.
        case kSampleS16LE:
        case kSampleS16BE: return kSampleS16LE;
        case kSampleF32LE:
        case kSampleF32BE: return kSampleF32LE;
        case kSampleCompressed: return kSampleCompressed;
        // The 4-bit codes end here too: they have a size but no device type.
        default: return kSampleNone;
    }
}

}  // namespace Tolm
