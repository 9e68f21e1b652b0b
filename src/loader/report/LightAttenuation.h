#pragma once
// Model files carry no attenuation terms for their lights; both loaders give a light the
// terms the scene gives the lights it places itself: (0.006666667, 0, 0) for spot and point
// lights, (0, 0, 1) for directional ones.
#include "loader/LightDesc.h"

namespace Loader {

inline void setDefaultAttenuation(Tolm::LightDesc& light) {
    const bool directional = light.type == Tolm::LightDesc::Directional;
    light.attenuation[0] = directional ? 0.0f : 0.006666667f;
    light.attenuation[1] = 0.0f;
    light.attenuation[2] = directional ? 1.0f : 0.0f;
}

}  // namespace Loader
