#pragma once
// The game's renderer with one addition: asked from the main thread, it copies the next frame
// the main thread draws from window 0's back buffer just before that frame is presented. The
// copy is made on the device thread, which owns the device; the main thread only waits for it.
#include <cstdint>
#include <vector>

#include "render/IRender.h"

namespace MissionRun {

// One read-back frame, A8R8G8B8 pixels (0xAARRGGBB), top row first.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// The factory Engine::setRenderFactory takes: the real renderer, wrapped.
Tolm_render::IRender* makeReadBackRender(const Tolm::RenderParams& params);
// Asks for the next frame the main thread draws and presents, not one it handed over before.
void requestFrame();
// Waits (at most a few seconds) for the frame asked for; false when none came.
bool takeFrame(Frame& out);
// Called on the main thread once the hook at the top of a pass of the game's run loops is done.
void passBegun();
// Late: the device thread takes each frame of window 0 only once the game's pass after the one
// that drew it has begun (a frame drawn outside a pass, which no pass follows before the next
// frame, at most a quarter of a second late): the frame of a pass reaches the renderer after
// the next pass's start, as on a slow or loaded machine.
void setFramesLate(bool late);
// Writes the frame as a PNG; false when the file cannot be written.
bool savePng(const Frame& frame, const char* path);

}  // namespace MissionRun
