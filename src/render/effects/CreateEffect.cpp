#include <atomic>
#include <cstring>

#include "engine/core/Log.h"
#include "render/effects/RenderEffect.h"

namespace Tolm_render {

namespace {

// The effect names in factory order. Each effect class joins this table when it is built; a
// name without a class yet gives null.
constexpr const char* kEffectNames[] = {"Fog",  "Ambient",     "SSAO",           "Glow",        "Blur",
                                        "MotionBlur", "MotionBlur2", "ColorCorrection", "DepthOfField"};
constexpr int kEffectCount = sizeof(kEffectNames) / sizeof(kEffectNames[0]);

std::atomic<bool> loggedMissing[kEffectCount];

}  // namespace

RenderEffect* createEffect(const char* name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < kEffectCount; ++i) {
        if (std::strcmp(name, kEffectNames[i]) != 0) continue;
        if (!loggedMissing[i].exchange(true))
            Tolm::logWarning(Tolm::engineLog, "Effect %s is not available in this build\n", kEffectNames[i]);
        return nullptr;
    }
    return nullptr;
}

}  // namespace Tolm_render
