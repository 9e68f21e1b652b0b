/*
 * Picks the frame of an animated texture for a given time and finds parameters by name.
 */
#include "render/materials/MaterialDesc.h"

#include <cmath>
#include <cstring>

namespace Tolm_render {

IRenderTexture* MaterialTexture::current(float seconds) const {
    if ((flags & kMaterialTextureAnimated) == 0 || frameCount <= 0 || frames.empty()) return texture;
    const auto frame = static_cast<long long>(std::trunc(static_cast<double>(framesPerSecond) * seconds));
    // The smaller count keeps the index inside frames.
    const long long count = std::min<long long>(frameCount, static_cast<long long>(frames.size()));
    long long index = frame % count;
    // The remainder of a negative time is negative: at 10 frames a second, -0.35 s gives -3, which
    // with 4 frames becomes 1.
    if (index < 0) index += count;
    return frames[static_cast<std::size_t>(index)];
}

IRenderTexture* MaterialTexture::first() const {
    if ((flags & kMaterialTextureAnimated) != 0 && !frames.empty()) return frames.front();
    return texture;
}

const MaterialParam* findMaterialParam(MaterialParamList list, const char* name) {
    if (name == nullptr) return nullptr;
    for (const MaterialParam& param : list) {
        if (param.name != nullptr && std::strcmp(param.name, name) == 0) return &param;
    }
    return nullptr;
}

}  // namespace Tolm_render
