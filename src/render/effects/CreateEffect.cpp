#include <atomic>
#include <cstring>

#include "engine/core/Log.h"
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

template <class Effect>
RenderEffect* make() {
    return new Effect;
}

struct EffectEntry {
    const char* name;
    RenderEffect* (*create)();  // null while this build lacks the effect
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

std::atomic<bool> loggedMissing[kEffectCount];

}  // namespace

RenderEffect* createEffect(const char* name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < kEffectCount; ++i) {
        if (std::strcmp(name, kEffects[i].name) != 0) continue;
        if (kEffects[i].create != nullptr) return kEffects[i].create();
        if (!loggedMissing[i].exchange(true))
            Tolm::logWarning(Tolm::engineLog, "Effect %s is not available in this build\n", kEffects[i].name);
        return nullptr;
    }
    return nullptr;
}

}  // namespace Tolm_render
