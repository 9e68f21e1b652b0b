#pragma once
// DDS files: the reader for textures in the formats Image.h names (2D, complete cubes and
// volumes, with their mip chains; DXT1/3/5 stay compressed) and a writer used by the tools and
// tests. Formats can be given by pixel masks or by a four-character code (the DXT codes, or a
// Direct3D format number such as 113 for A16B16G16R16F); extended DX10 headers are refused.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/image/Image.h"

namespace Tolm_render {

// True when the bytes start with the DDS magic.
bool isDdsFile(const uint8_t* data, size_t size);

// Reads a DDS file. False (image untouched) for a wrong magic or header, an unknown pixel
// format, a cube without all six faces, sizes above 16384 (volumes: 2048), or fewer bytes than
// the header promises. A mip count larger than the full chain is cut to the full chain.
[[nodiscard]] bool readDds(const uint8_t* data, size_t size, Image& image);

// Writes an image as a DDS file (pixel masks for the plain formats, four-character codes for
// DXT and the float formats). Empty for a format the reader would not take back.
std::vector<uint8_t> writeDds(const Image& image);

}  // namespace Tolm_render
