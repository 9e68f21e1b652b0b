#pragma once
// The free-flying debug camera: keys and the first pad move it, the right mouse button or the
// right stick turns it.
#include "engine/math/Vector.h"

namespace Tolm {

class FreeCamera {
public:
    void reset(float x, float y, float z);
    // Once per tick while the free camera is on.
    void update();
    // Makes it the engine's camera.
    void apply() const;

    Vec3 position() const { return position_; }
    Vec3 forward() const { return forward_; }
    Vec3 up() const { return up_; }
    float speed() const { return speed_; }

private:
    Vec3 position_;
    Vec3 forward_{0.0f, 1.0f, 0.0f};
    Vec3 up_{0.0f, 0.0f, 1.0f};
    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
    float speed_ = 0.003f;
    float fovDegrees_ = 60.0f;
};

}  // namespace Tolm
