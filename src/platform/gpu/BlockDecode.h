#pragma once
// DXT1/3/5 blocks decoded into 8-bit pixels, for the images GL cannot keep compressed: GL
// takes S3TC in 2D images only, so a volume of blocks is stored decoded.
#include <cstdint>

#include "platform/gpu/GpuTypes.h"

namespace Tolm::Gpu {

// Decodes an image of width x height x depth pixels held as 4x4 blocks (rows of blocks, one
// slice after another, as a lock hands them out) into R, G, B, A bytes per pixel, rows top
// first, slice after slice. Blocks past the right or bottom edge give only the pixels inside
// the image. Any format but Dxt1, Dxt3 and Dxt5 writes nothing.
void decodeBlocks(Format format, const uint8_t* blocks, uint32_t width, uint32_t height, uint32_t depth, uint8_t* rgba);

}  // namespace Tolm::Gpu
