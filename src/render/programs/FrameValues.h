#pragma once
// Frame values every built-in program is given, derived in one place: the camera's matrices
// with clip depth 0..1 and the world-view-projection product. Every mesh program takes its
// product from worldViewProjection, so passes that draw a mesh again at depth EQUAL upload
// bit-identical matrices.
#include "render/materials/MaterialFrame.h"
#include "render/queue/RenderCamera.h"

namespace Tolm_render {

// View (3 rows), view-projection and projection with clip depth 0..1, camera position, near
// and far from the camera.
void setFrameCamera(MaterialFrame& frame, const RenderCamera& camera);

// out = viewProj (4x4) x world (3x4 extended by the row 0 0 0 1), row by row. A null world is
// the identity.
void worldViewProjection(const float viewProj[16], const float* world, float out[16]);

// {near, far, near x far, near - far}.
void depthRange(const MaterialFrame& frame, float out[4]);
// {start, end, 1 / (end - start), maximum} of the distance fog; when start equals end the third
// is the largest float, so that the ramp is a wall at that distance.
void distanceFogParams(const MaterialFrame& frame, float out[4]);
// {width, height, 1 / width, 1 / height}.
void screenSize(float width, float height, float out[4]);

}  // namespace Tolm_render
