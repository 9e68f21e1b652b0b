/*
 * Asks the DDS test first, then the PNG test; whichever matches first, its reader alone decides
 * the result.
 */
#include "render/image/ImageDecoder.h"

#include "render/image/DdsFile.h"
#include "render/image/PngFile.h"

namespace Tolm_render {

bool decodeImage(const uint8_t* data, size_t size, Image& image) {
    if (isDdsFile(data, size)) return readDds(data, size, image);
    if (isPngFile(data, size)) return readPng(data, size, image);
    return false;
}

}  // namespace Tolm_render
