// The texture file decoder (DDS and PNG, told apart by their first bytes) over arbitrary bytes:
// a file it accepts must give levels that lie inside the image's bytes.
#include <cstdint>

#include "render/image/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tolm_render::Image image;
    if (!Tolm_render::decodeImage(data, size, image)) return 0;
    if (image.levels.size() != static_cast<size_t>(image.mipLevels * image.faces)) __builtin_trap();
    for (const Tolm_render::ImageLevel& level : image.levels)
        if (level.offset + level.size > image.bytes.size()) __builtin_trap();
    return 0;
}
