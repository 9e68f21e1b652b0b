#pragma once
// Decodes a texture file held in memory, DDS or PNG, by its leading bytes.
#include <cstddef>
#include <cstdint>

#include "render/image/Image.h"

namespace Tolm_render {

// False for a file that is neither a valid DDS nor a valid PNG.
[[nodiscard]] bool decodeImage(const uint8_t* data, size_t size, Image& image);

}  // namespace Tolm_render
