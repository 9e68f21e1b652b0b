#pragma once
// The renderer's factory: makes the device on the calling thread (the main thread) and lets
// the device go again, so that the device runner can take it (IRender::takeDeviceThread).
// Null, logged, when no device can be made.
#include "render/IRender.h"

namespace Tolm_render {

IRender* createRender(const Tolm::RenderParams& params);

// Until the frame pipeline draws the queues, every frame is this colour (ARGB).
constexpr uint32_t kFrameClearColour = 0xFF1E3250;

}  // namespace Tolm_render
