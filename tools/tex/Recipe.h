#pragma once
// Texture recipes: small text files that describe a picture, one instruction a line, applied
// in order (a line whose first word starts with "#" is a comment):
//   size W H                       picture size (first; 1 to 4096 each)
//   format A8R8G8B8|X8R8G8B8|L8|A8L8   stored format (default A8R8G8B8)
//   fill COLOUR                    the whole picture
//   checker CELL COLOUR COLOUR     a checkerboard of CELL-pixel squares
//   gradient horizontal|vertical COLOUR COLOUR
//   noise SEED AMOUNT              adds seeded noise of up to +-AMOUNT (0..255) per channel
//   grain SEED AMOUNT              adds seeded noise of up to +-AMOUNT (0..255) to each pixel,
//                                  the same to its three colour channels (a grey stays grey)
//   rect X Y W H COLOUR            a filled rectangle
//   radial INNER OUTER COLOUR COLOUR   the whole picture by the distance from its centre
//                                  (0 there, 1 at the middle of each edge): the first colour
//                                  up to INNER, the second from OUTER, a smooth step between
// Colours are #RRGGBB or #RRGGBBAA.
#include <string>

#include "render/image/Image.h"

namespace TolmTex {

// Builds the picture of a recipe text. False with a message naming the line on any error.
[[nodiscard]] bool buildRecipe(const std::string& text, Tolm_render::Image& image, std::string& error);

}  // namespace TolmTex
