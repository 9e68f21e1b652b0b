#include "frame/EngineCamera.h"

#include "frame/Engine.h"

namespace Tolm {

Vec2 worldToScreen(const Vec3& point, float canvasAspect) {
    return worldToScreen(point, canvasAspect, engine.viewMatrix, engine.projection);
}

Vec3 screenToWorldDirection(float screenX, float screenY, const Vec3& eye) {
    return screenToWorldDirection(screenX, screenY, eye, engine.viewMatrix, engine.projection);
}

}  // namespace Tolm
