/*
 * Turns an effect's name into a new heap instance by comparing it, whole and case-sensitive, with
 * a fixed table that pairs each name with a creating function.
 */
#include <cstring>

#include "render/effects/Blur.h"
#include "render/effects/ColorCorrection.h"
#include "render/effects/FXDepthOfField.h"
#include "render/effects/FXMotionBlurs.h"
#include "render/effects/FXSSAO.h"
#include "render/effects/FogEffects.h"
#include "render/effects/Glow.h"
#include "render/effects/RenderEffect.h"

namespace Tolm_render {

namespace {

// One instance per effect class gives every constructor the same plain function type, so the table
// can hold them; Effect must be constructible without arguments.
template <class Effect>
RenderEffect* make() {
    return new Effect;
}

struct EffectEntry {
    const char* name;
    RenderEffect* (*create)();
};

// The effect names in factory order.
constexpr EffectEntry kEffects[] = {
    {"Fog", make<FXFog>},
    {"Ambient", make<FXAmbient>},
    {"SSAO", make<FXSSAO>},
    {"Glow", make<FXGlow>},
    {"Blur", make<FXBlur>},
    {"MotionBlur", make<FXMotionBlur>},
    {"MotionBlur2", make<FXMotionBlur2>},
    {"ColorCorrection", make<FXColorCorrection>},
    {"DepthOfField", make<FXDepthOfField>},
};
constexpr int kEffectCount = sizeof(kEffects) / sizeof(kEffects[0]);

}  // namespace

// A null or unknown name gives null; otherwise the caller receives an object made with new.
RenderEffect* createEffect(const char* name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < kEffectCount; ++i) {
        if (std::strcmp(name, kEffects[i].name) == 0) return kEffects[i].create();
    }
    return nullptr;
}

}  // namespace Tolm_render
