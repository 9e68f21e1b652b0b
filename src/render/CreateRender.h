#pragma once
// The renderer's factory.
#include "render/IRender.h"

namespace Tolm_render {

// The renderer of the parameters' render mode (0 or 1 the device renderer, 4 the two-screen
// emulation, any other the generic emulation), installed as the renderer before it
// initialises so that the initialisation can reach it. The device is made on the calling
// thread (the main thread) and let go again, so that the device runner can take it
// (IRender::takeDeviceThread). When the initialisation fails the renderer is uninstalled and
// destroyed, and null is returned.
IRender* createRender(const Tolm::RenderParams& params);

}  // namespace Tolm_render
