/*
 * Derives a camera's matrices and its culling frustum from one view and one projection.
 */
#include "render/queue/RenderCamera.h"

namespace Tolm_render {

Tolm::Matrix44 depthRangeZeroToOne(const Tolm::Matrix44& projection) {
    Tolm::Matrix44 out = projection;
    // The new z is (z + w) / 2, so after the divide -1 becomes 0, 0 becomes 0.5 and 1 stays 1.
    for (int j = 0; j < 4; ++j) out.m[2][j] = 0.5f * (projection.m[2][j] + projection.m[3][j]);
    return out;
}

void RenderCamera::set(const Tolm::Matrix34& viewMatrix, const Tolm::Matrix44& projectionMatrix) {
    view = viewMatrix;
    projection = projectionMatrix;
    depthProjection = depthRangeZeroToOne(projectionMatrix);
    frustum.set(viewMatrix, projectionMatrix, 0.0f);
    const Tolm::Matrix44 view44(viewMatrix);
    viewProjection = projection * view44;
    depthViewProjection = depthProjection * view44;
}

}  // namespace Tolm_render
