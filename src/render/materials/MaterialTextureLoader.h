#pragma once
// Blend names of material descriptions and the loading of material textures.
#include <cstdint>

#include "render/materials/MaterialDesc.h"

namespace Tolm_render {

class ITextureMap;

// Case-insensitive "ZERO" 0, "ONE" 1, "SRC_COLOR" 2, "ONE_MINUS_SRC_COLOR" 3, "SRC_ALPHA" 4,
// "ONE_MINUS_SRC_ALPHA" 5, "DST_COLOR" 6, "ONE_MINUS_DST_COLOR" 7, "DST_ALPHA" 8,
// "ONE_MINUS_DST_ALPHA" 9; false (output unchanged) for any other name.
[[nodiscard]] bool parseBlendFactor(const char* name, int32_t& factor);
// Case-insensitive "ADD" 0, "SUBTRACT" 1, "REVSUBTRACT" 2, "MIN" 3, "MAX" 4.
[[nodiscard]] bool parseBlendOp(const char* name, int32_t& op);

// Loads a material texture through the map. With the animated flag and a name "<x>_00.<ext>"
// (the last "." more than three characters in), frames _00, _01, ... are loaded until one is
// missing, at most up to _99; one frame clears the animated flag. Otherwise the single
// texture. A cube texture sets the cube flag. False when the (first) texture does not load.
[[nodiscard]] bool loadMaterialTexture(MaterialTexture& binding, const char* name, int32_t loadFlags,
                                       ITextureMap& textures);

}  // namespace Tolm_render
