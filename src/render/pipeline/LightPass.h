#pragma once
// The light pass of the frame: fills the "Light" buffer from the queue's light list. Until the
// light volumes are drawn it only clears the buffer to black, so every later pass reads no
// light; the shadow-map targets hold nothing yet.
#include "render/pipeline/ScreenQuads.h"

namespace Tolm_render {

class LightList;
struct FrameTargets;

class ShadowMapTargets {
public:
    ShadowMapTargets() = default;
};

namespace LightPass {
// Leaves "Light" bound with the depth surface and cleared to black.
void drawLights(ShadowMapTargets* pass, FrameTargets& targets, const ViewRect& scene, LightList& lights);
}  // namespace LightPass

}  // namespace Tolm_render
