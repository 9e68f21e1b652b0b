/*
 * Turns blend names into numbers and fills a MaterialTexture with either a single texture or the
 * frames of an animation. Textures come from the texture map, which counts a reference per
 * successful request, so a filled binding owns one reference for its texture or one for each
 * frame.
 */
#include "render/materials/MaterialTextureLoader.h"

#include <cstdio>
#include <string>
#include <strings.h>

#include "render/IRenderTexture.h"
#include "render/materials/TextureMap.h"

namespace Tolm_render {

namespace {

// The position in the table is the result, so reordering the names would change the numbers. A
// null name counts as unknown.
template <std::size_t N>
bool parseName(const char* name, const char* const (&names)[N], int32_t& out) {
    if (name == nullptr) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (strcasecmp(name, names[i]) == 0) {
            out = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

bool parseBlendFactor(const char* name, int32_t& factor) {
    static const char* const kNames[] = {"ZERO",      "ONE",       "SRC_COLOR", "ONE_MINUS_SRC_COLOR", "SRC_ALPHA",
                                         "ONE_MINUS_SRC_ALPHA", "DST_COLOR", "ONE_MINUS_DST_COLOR", "DST_ALPHA",
                                         "ONE_MINUS_DST_ALPHA"};
    return parseName(name, kNames, factor);
}

bool parseBlendOp(const char* name, int32_t& op) {
    static const char* const kNames[] = {"ADD", "SUBTRACT", "REVSUBTRACT", "MIN", "MAX"};
    return parseName(name, kNames, op);
}

bool loadMaterialTexture(MaterialTexture& binding, const char* name, int32_t loadFlags, ITextureMap& textures) {
    binding.frameCount = 0;
    binding.type = 2;
    // The old pointers are dropped without being released, so references they still hold must be
    // given back before this call.
    binding.frames.clear();
    binding.texture = nullptr;
    const std::string text = name != nullptr ? name : "";
    const std::size_t dot = text.rfind('.');
    // For "a_00.dds" the dot is at 4 and "_00" starts at 1. The two digits at dot - 2 are what the
    // loop replaces, giving "a_01.dds", "a_02.dds" and so on.
    const bool sequence = (binding.flags & kMaterialTextureAnimated) != 0 && dot != std::string::npos && dot > 3 &&
                          text.compare(dot - 3, 3, "_00") == 0;
    if (sequence) {
        IRenderTexture* first = textures.getTexture(text.c_str(), loadFlags);
        if (first == nullptr) return false;
        binding.frames.push_back(first);
        for (int frame = 1; frame <= 99; ++frame) {
            char digits[3];
            std::snprintf(digits, sizeof(digits), "%02d", frame);
            std::string frameName = text;
            frameName.replace(dot - 2, 2, digits);
            IRenderTexture* texture = textures.getTexture(frameName.c_str(), loadFlags);
            if (texture == nullptr) break;
            binding.frames.push_back(texture);
        }
        // A lone frame is not an animation: the reference already taken moves to binding.texture,
        // and frameCount stays 0.
        if (binding.frames.size() > 1) {
            binding.frameCount = static_cast<int32_t>(binding.frames.size());
        } else {
            binding.texture = first;
            binding.frames.clear();
            binding.flags &= ~kMaterialTextureAnimated;
        }
    } else {
        binding.flags &= ~kMaterialTextureAnimated;
        binding.framesPerSecond = 0;
        binding.texture = textures.getTexture(text.c_str(), loadFlags);
        if (binding.texture == nullptr) return false;
    }
    if (binding.first()->getType() == kTextureCube) binding.flags |= kMaterialTextureCube;
    return true;
}

}  // namespace Tolm_render
