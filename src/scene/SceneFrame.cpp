#include "scene/SceneFrame.h"

#include "engine/core/Mutex.h"
#include "render/queue/IRenderQueue.h"
#include "scene/SceneArena.h"

namespace Tolm {

namespace SimpleScene_Internal {

namespace {

struct FrameState {
    Tolm_render::IRenderQueue* queue = nullptr;
    SceneArena* arena = nullptr;
    std::int32_t counter = 0;
    // 2D and 3D quads may come from other threads than the one that opened the frame.
    Mutex quadMutex;
};

FrameState& state() {
    static FrameState frame;
    return frame;
}

}  // namespace

void SimpleFrame::begin(SceneArena* arena, Tolm_render::IRenderQueue* queue) {
    FrameState& frame = state();
    ++frame.counter;
    if (arena) arena->release();
    frame.arena = arena;
    frame.queue = queue;
}

void SimpleFrame::end() { state().arena = nullptr; }

void SimpleFrame::addQuad2D(const float corners[4][2], float z, const float texCoords[4][4],
                            const float colours[4][4], const void* first, const void* second, std::int32_t flags) {
    FrameState& frame = state();
    MutexLock lock(frame.quadMutex);
    if (!frame.queue) return;
    frame.queue->addQuad2DEx(corners, z, texCoords, colours, first, second, flags);
}

Tolm_render::IRenderQueue* SimpleFrame::queue() { return state().queue; }
SceneArena* SimpleFrame::arena() { return state().arena; }
std::int32_t SimpleFrame::frameCounter() { return state().counter; }

}  // namespace SimpleScene_Internal

void beginSceneFrame(SceneArena* arena, Tolm_render::IRenderQueue* queue) {
    SimpleScene_Internal::SimpleFrame::begin(arena, queue);
}

void endSceneFrame() { SimpleScene_Internal::SimpleFrame::end(); }

}  // namespace Tolm
