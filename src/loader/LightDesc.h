#pragma once
// One light as the model loaders, the scene and the render queue pass it around.
#include <cstdint>

#include "engine/math/Vector.h"

namespace Tolm {

struct LightDesc {
    enum Type : int32_t { Directional = 0, Spot = 1, Point = 2 };

    int32_t type = Point;
    Vec3 position;
    Vec3 direction;  // unused by point lights
    Vec3 color;      // red, green, blue
    float intensity = 0.0f;
    // Directional lights: the number of shadow cascades (0 = no shadows).
    // Spot and point lights: 1 = casts shadows, 0 = none.
    int32_t shadow = 0;
    float factor = 0.0f;      // read by the light pass
    float shadowNear = 0.0f;  // near plane of the shadow views
    // Reach of a spot or point light; for a directional light the distance used to place it.
    float range = 0.0f;
    uint8_t directional = 0;
    float innerCone = 0.0f;  // radians, spot lights
    float outerCone = 0.0f;  // radians, spot lights
    float attenuation[3] = {0.0f, 0.0f, 0.0f};
};

}  // namespace Tolm
