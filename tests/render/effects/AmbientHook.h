#pragma once
// The effects' test scenes draw under a white ambient light, so that a white surface shows
// white in the picture the effects work on.
#include "FrameFixture.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render::Test {

inline void useWhiteAmbient(HookEffect& effect) {
    effect.onBegin = [](RenderQueue& q, FrameTargets&) {
        q.settings().ambientPass = 1;
        q.settings().ambient[0] = q.settings().ambient[1] = q.settings().ambient[2] = 1.0f;
    };
}

}  // namespace Tolm_render::Test
