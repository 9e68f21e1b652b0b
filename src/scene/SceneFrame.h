#pragma once
// The per-frame scene collector: between the engine's begin and end of a frame it holds the
// render queue being filled and the frame's scratch arena. 2D quads pass straight through to
// the queue under the collector's mutex.
#include <cstdint>

namespace Tolm_render {
class IRenderQueue;
}

namespace Tolm {

class SceneArena;

namespace SimpleScene_Internal {

class SimpleFrame {
public:
    // Starts a frame: releases every block of arena and keeps it as the frame's scratch
    // memory, and makes queue the one that draws are added to.
    static void begin(SceneArena* arena, Tolm_render::IRenderQueue* queue);
    // Ends the frame and forgets the arena.
    static void end();

    // A screen-space quad for the current queue: corners[i] = {x, y} in 0..1 units, one z,
    // texCoords[i] = {u0, v0, u1, v1}, colours[i] = RGBA; first is the texture, second an
    // optional second texture, flags the 2D program's blend mode. Dropped when no frame is open.
    static void addQuad2D(const float corners[4][2], float z, const float texCoords[4][4],
                          const float colours[4][4], const void* first, const void* second, std::int32_t flags);

    static Tolm_render::IRenderQueue* queue();
    static SceneArena* arena();
    // Counts begun frames.
    static std::int32_t frameCounter();
};

}  // namespace SimpleScene_Internal

void beginSceneFrame(SceneArena* arena, Tolm_render::IRenderQueue* queue);
void endSceneFrame();

}  // namespace Tolm
