#include "render/pipeline/LightPass.h"

#include "render/DX9Context.h"
#include "render/pipeline/FrameTargets.h"

namespace Tolm_render::LightPass {

void drawLights(ShadowMapTargets*, FrameTargets& targets, const ViewRect&, LightList&) {
    if (dx9Context == nullptr || targets.light == nullptr) return;
    dx9Context->setRenderTargets(targets.depth != nullptr ? targets.depth->surface() : nullptr,
                                 targets.light->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, false, false, 0, 1.0f, 0);
}

}  // namespace Tolm_render::LightPass
