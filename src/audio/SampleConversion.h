#pragma once
// Conversion between the six sample types with a fixed size (1 to 6).
#include <cstddef>

namespace Tolm {

// Bytes per sample of a convertible type, 0 for any other code.
int convertibleSampleBytes(int type);

// Converts count samples. src and dst may start at the same address: a conversion that keeps
// or widens the sample size runs from the last sample to the first, one that narrows from the
// first to the last, so either works in place. Returns false (nothing written) when either
// type is not one of 1 to 6.
[[nodiscard]] bool convertSamples(const void* src, int srcType, void* dst, int dstType, size_t count);

}  // namespace Tolm
