/*
 * Copies the camera into the frame record and derives from that record the packed vectors and
 * matrix products that programs take as constants.
 */
#include "render/programs/FrameValues.h"

#include <cstring>
#include <limits>

namespace Tolm_render {

namespace {
constexpr float kIdentity3x4[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
}  // namespace

void setFrameCamera(MaterialFrame& frame, const RenderCamera& camera) {
    std::memcpy(frame.viewMatrix, camera.view.data(), sizeof(frame.viewMatrix));
    // The projection matrices are the camera's depth variants, and each copy takes the size of the
    // destination array.
    std::memcpy(frame.viewProjMatrix, camera.depthViewProjection.data(), sizeof(frame.viewProjMatrix));
    std::memcpy(frame.projMatrix, camera.depthProjection.data(), sizeof(frame.projMatrix));
    frame.cameraPosition[0] = camera.frustum.position.x;
    frame.cameraPosition[1] = camera.frustum.position.y;
    frame.cameraPosition[2] = camera.frustum.position.z;
    frame.nearZ = camera.frustum.zNear;
    frame.farZ = camera.frustum.zFar;
}

void worldViewProjection(const float viewProj[16], const float* world, float out[16]) {
    if (world == nullptr) world = kIdentity3x4;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Stands for the world matrix's missing fourth row, 0 0 0 1, which adds only to the
            // last column. out must not overlap either input, since both are still read while it
            // is written.
            float sum = viewProj[r * 4 + 3] * (c == 3 ? 1.0f : 0.0f);
            for (int k = 0; k < 3; ++k) sum += viewProj[r * 4 + k] * world[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    }
}

void depthRange(const MaterialFrame& frame, float out[4]) {
    out[0] = frame.nearZ;
    out[1] = frame.farZ;
    // Near 1 and far 100 give {1, 100, 100, -99}.
    out[2] = frame.nearZ * frame.farZ;
    out[3] = frame.nearZ - frame.farZ;
}

void distanceFogParams(const MaterialFrame& frame, float out[4]) {
    // A fog from 10 to 60 has a span of 50 and a third value of 0.02.
    const float span = frame.fogEnd - frame.fogStart;
    out[0] = frame.fogStart;
    out[1] = frame.fogEnd;
    // No ramp is the steepest one: a wall, as the narrowest ramp gives, rather than no fog.
    out[2] = span != 0.0f ? 1.0f / span : std::numeric_limits<float>::max();
    out[3] = frame.fogMaximum;
}

void screenSize(float width, float height, float out[4]) {
    out[0] = width;
    out[1] = height;
    // A size of 0 yields a reciprocal of 0 instead of infinity.
    out[2] = width != 0.0f ? 1.0f / width : 0.0f;
    out[3] = height != 0.0f ? 1.0f / height : 0.0f;
}

}  // namespace Tolm_render
