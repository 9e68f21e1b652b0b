// Stand-ins for the scene frame's entry points, linked into the engine tests: they keep the
// queue of the open frame and pass 2D quads on to it, as the scene frame does.
#include "render/queue/IRenderQueue.h"
#include "scene/SceneFrame.h"

namespace Tolm {

namespace {
Tolm_render::IRenderQueue* openQueue = nullptr;
}

void beginSceneFrame(SceneArena*, Tolm_render::IRenderQueue* queue) { openQueue = queue; }
void endSceneFrame() { openQueue = nullptr; }

namespace SimpleScene_Internal {
void SimpleFrame::addQuad2D(const float corners[4][2], float z, const float texCoords[4][4], const float colours[4][4],
                            const void* first, const void* second, std::int32_t flags) {
    if (openQueue) openQueue->addQuad2DEx(corners, z, texCoords, colours, first, second, flags);
}
}  // namespace SimpleScene_Internal

}  // namespace Tolm
