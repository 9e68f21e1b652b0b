#pragma once
// What a material is made from: parameter values (float4s and textures, by interned name) and
// (key, value) text pairs such as "shader", "blend" and "alphatest".
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Tolm_render {

class IRenderTexture;

// Texture flag bits: 0x1f filter code (0 point without mipmaps, 1 linear, k >= 2 anisotropic
// of level k), 0x20 animated sequence, 0x40 cube texture, 0x80 clamp addressing (else wrap).
enum MaterialTextureFlag : int32_t {
    kMaterialTextureFilterMask = 0x1f,
    kMaterialTextureAnimated = 0x20,
    kMaterialTextureCube = 0x40,
    kMaterialTextureClamp = 0x80,
};

struct MaterialTexture {
    IRenderTexture* texture = nullptr;          // the single texture
    std::vector<IRenderTexture*> frames;        // an animated sequence's frames
    int32_t frameCount = 0;
    int32_t framesPerSecond = 0;
    int32_t flags = 0;
    int32_t type = 2;

    // The texture to bind at the given time in seconds: the single texture, or frame
    // trunc(frames per second x time) modulo the frame count of a sequence.
    [[nodiscard]] IRenderTexture* current(float seconds) const;
    // The single texture, or the first frame of a sequence.
    [[nodiscard]] IRenderTexture* first() const;
};

// A parameter value. A new one is a float4 of zeros with no name and no texture.
struct MaterialParam {
    enum : int32_t { kFloat4 = 1, kTexture = 2 };

    const char* name = nullptr;  // interned: compared by pointer
    float vector[4] = {0, 0, 0, 0};
    MaterialTexture texture;
    int32_t type = kFloat4;
};

using MaterialParamList = std::span<const MaterialParam>;

struct MaterialDesc {
    std::vector<MaterialParam> params;
    std::vector<std::pair<std::string, std::string>> properties;
};

// The parameter of that exact name in the list; null when absent.
const MaterialParam* findMaterialParam(MaterialParamList list, const char* name);

}  // namespace Tolm_render
