#pragma once
// PNG pictures through libpng, in the formats Direct3D's loader gave them: colour with alpha
// (or a transparency chunk) -> A8R8G8B8, colour without -> X8R8G8B8, grey -> L8, grey with
// alpha -> A8L8, 16-bit colour -> A16B16G16R16. Palettes and grey below 8 bits are expanded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/image/Image.h"

namespace Tolm_render {

bool isPngFile(const uint8_t* data, size_t size);

// Decodes a PNG held in memory into a one-level 2D image. False (image untouched) for a
// damaged or truncated file or one larger than 16384 pixels on a side.
[[nodiscard]] bool readPng(const uint8_t* data, size_t size, Image& image);

// Encodes level 0 of a 2D image in A8R8G8B8, X8R8G8B8, L8 or A8L8 as PNG; empty otherwise.
std::vector<uint8_t> writePng(const Image& image);

}  // namespace Tolm_render
