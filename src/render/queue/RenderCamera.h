#pragma once
// The view a queue (or a shadow view of a light) is drawn from. The engine's projections give
// clip z from -1 to 1, while the device maps depth 0..1; the camera keeps both forms, and every
// program is given the 0..1 product (depthViewProjection), so that the depth the GPU clips at
// and the frustum the CPU culls with agree.
#include "engine/math/Frustum.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"

namespace Tolm_render {

struct RenderCamera {
    Tolm::Matrix34 view;
    Tolm::Matrix44 projection;       // as passed in, clip z -1..1
    Tolm::Matrix44 depthProjection;  // clip z 0..1: third row = (third row + fourth row) / 2
    Tolm::Frustum frustum;
    Tolm::Matrix44 viewProjection;       // projection x view
    Tolm::Matrix44 depthViewProjection;  // depthProjection x view: what the shaders bind

    // Fills every member from the view and the projection, in declaration order.
    void set(const Tolm::Matrix34& view, const Tolm::Matrix44& projection);
};

// The projection with its clip depth range moved from -1..1 to 0..1.
[[nodiscard]] Tolm::Matrix44 depthRangeZeroToOne(const Tolm::Matrix44& projection);

}  // namespace Tolm_render
