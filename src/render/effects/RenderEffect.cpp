/*
 * Binds names to settings that live inside an effect and writes those settings by name. The add
 * functions each fill the first free slot of a fixed table, and nothing here empties a slot again,
 * so used slots stay packed at the front. setValue and setTexture look the name up and then write
 * through an untyped pointer, so the type stored at registration decides how that pointer is cast.
 */
#include "render/effects/RenderEffect.h"

#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "render/IRenderTexture.h"
#include "render/programs/ProgramBinding.h"

namespace Tolm_render {

// The entry is not reserved: until the caller gives it a type, the next call returns the same one.
EffectParam* RenderEffect::freeEntry(const char* name) {
    for (EffectParam& param : params_) {
        if (param.type == EffectParam::kEmpty) return &param;
    }
    Tolm::logWarning(Tolm::engineLog, "Effect %s has no room for parameter %s; it is not registered\n", effectName_,
                     name != nullptr ? name : "");
    return nullptr;
}

// Neither the name nor the setting is copied, so both must outlive the entry.
void RenderEffect::addFloatParam(const char* name, float* value, float min, float max, float step) {
    if (EffectParam* p = freeEntry(name)) *p = {EffectParam::kFloat, name, value, min, max, step};
}

void RenderEffect::addIntParam(const char* name, int32_t* value, int32_t min, int32_t max) {
    // The bounds are kept as floats, so beyond 2^24 they may round: 16777217 becomes 16777216.
    if (EffectParam* p = freeEntry(name))
        *p = {EffectParam::kInt, name, value, static_cast<float>(min), static_cast<float>(max), 1.0f};
}

void RenderEffect::addBoolParam(const char* name, bool* value) {
    if (EffectParam* p = freeEntry(name)) *p = {EffectParam::kBool, name, value, 0, 0, 0};
}

void RenderEffect::addTextureParam(const char* name, uintptr_t* value) {
    if (EffectParam* p = freeEntry(name)) *p = {EffectParam::kTexture, name, value, 0, 0, 0};
}

void RenderEffect::addColorParam(const char* name, float* rgb) {
    if (EffectParam* p = freeEntry(name)) *p = {EffectParam::kColor, name, rgb, 0, 0, 0};
}

EffectParam* RenderEffect::findParam(const char* name) {
    if (name == nullptr) return nullptr;
    for (EffectParam& param : params_) {
        // The slots after an empty one are empty too, and its null name must not reach strcmp.
        if (param.type == EffectParam::kEmpty) return nullptr;
        if (std::strcmp(param.name, name) == 0) return &param;
    }
    return nullptr;
}

void RenderEffect::setValue(const char* name, float x, float y, float z, float) {
    EffectParam* param = findParam(name);
    if (param == nullptr) return;
    switch (param->type) {
        // A NaN or an infinity (a model's effect node hands over raw floats) would reach the
        // shaders as NaN texture offsets, colours and depth packings, and turn the picture to
        // NaN or black: such a value keeps the setting as it was. Every finite number, in range
        // or not, is stored.
        case EffectParam::kColor: {
            // All three components are tested before the first write, so a colour never changes in
            // part.
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) break;
            auto* rgb = static_cast<float*>(param->value);
            rgb[0] = x;
            rgb[1] = y;
            rgb[2] = z;
            break;
        }
        case EffectParam::kFloat:
            if (std::isfinite(x)) *static_cast<float*>(param->value) = x;
            break;
        // Unlike a float setting, an int is overwritten by a NaN, with 0. As a float, 2147483647
        // is 2147483648, the first value past the range, so 3e9 gives INT32_MAX, while -1.7 gives
        // -1.
        case EffectParam::kInt:
            // Truncation towards zero; values beyond the int range saturate instead of being
            // undefined.
            *static_cast<int32_t*>(param->value) = !(x == x)        ? 0
                                                   : x >= 2147483647.0f ? INT32_MAX
                                                   : x <= -2147483648.0f ? INT32_MIN
                                                                         : static_cast<int32_t>(x);
            break;
        case EffectParam::kBool:
            *static_cast<bool*>(param->value) = x != 0.0f;
            break;
        default:
            break;
    }
}

void RenderEffect::setTexture(const char* name, IRenderTexture* texture) {
    EffectParam* param = findParam(name);
    if (param == nullptr || param->type != EffectParam::kTexture) return;
    uintptr_t handle = 0;
    if (texture != nullptr) {
        bool gamma = false;
        (void)deviceTextureOf(texture, &gamma);
        // The flag shares the word with the pointer, which relies on texture addresses being even;
        // a reader has to clear the bit before using the pointer.
        handle = reinterpret_cast<uintptr_t>(texture) | (gamma ? 1u : 0u);
    }
    *static_cast<uintptr_t*>(param->value) = handle;
}

}  // namespace Tolm_render
