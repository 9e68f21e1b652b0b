#pragma once
// The render mutex: held by the device thread from target selection to the end of each frame,
// and by anyone who releases or publishes programs a frame may be using. It may be taken
// again by the thread that holds it.
namespace Tolm_render {

void lockRender();
void unlockRender();

// Holds the render mutex for its lifetime.
class RenderLock {
public:
    RenderLock() { lockRender(); }
    ~RenderLock() { unlockRender(); }
    RenderLock(const RenderLock&) = delete;
    RenderLock& operator=(const RenderLock&) = delete;
};

}  // namespace Tolm_render
