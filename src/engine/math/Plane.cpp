/*
 * Scales a plane to a unit normal, dividing d by the same length so that the same points stay on
 * it.
 */
#include "engine/math/Plane.h"

namespace Tolm {

float Plane::normalize() {
    const float length = normal.normalize();
    if (length > 0.0f) d /= length;
    return length;
}

}  // namespace Tolm
