#pragma once
// The projection helpers of the screen and canvas spaces, through the engine's camera.
// Main thread only: the camera and the screen aspect are written there.
#include "engine/math/Screen.h"
#include "engine/math/Vector.h"

namespace Tolm {

// Where a world point appears on the screen for a layout of the given canvas aspect (pass
// screenAspect for a layout that fills the screen).
Vec2 worldToScreen(const Vec3& point, float canvasAspect);
// The unit direction from the eye through a screen point.
Vec3 screenToWorldDirection(float screenX, float screenY, const Vec3& eye);

}  // namespace Tolm
