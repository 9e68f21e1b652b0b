#pragma once
// The renderer's start-up parameters: descriptions of the two render windows, the render mode,
// the engine folder name and the option bytes the engine flag word sets.
#include <cstdint>
#include <string>

namespace Tolm_render {

// One render window: the platform window it draws into (an SDL window), whether it is
// windowed (the low byte counts), its back-buffer size, a scale and the engine format of its
// back buffer. A second window with zero width or height is not created.
struct RenderWindowDesc {
    void* window = nullptr;
    int32_t windowed = 1;
    int32_t width = 0;
    int32_t height = 0;
    float scale = 1.0f;
    int32_t format = 0;
};

}  // namespace Tolm_render

namespace Tolm {

struct RenderParams {
    Tolm_render::RenderWindowDesc windows[2];
    // 0 or 1 select the device renderer; other values the emulation renderers.
    int32_t renderMode = 0;
    // The engine folder: the renderer's own files lie in its "/shaders/" and "/Textures/".
    std::string name = "Engine";
    bool verticalSync = false;    // engine flag bit 0
    bool engineFlagBit2 = false;  // engine flag bit 2
    bool engineFlagBit1 = false;  // engine flag bit 1
    bool preloadShaders = false;  // engine flag bit 9
};

// The renderer's parameters; the engine fills them at start-up.
extern RenderParams renderParams;

}  // namespace Tolm
