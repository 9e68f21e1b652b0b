#include "render/shaders/RenderLock.h"

#include "engine/core/Mutex.h"

namespace Tolm_render {

namespace {

// Never destroyed: static program descriptions release their programs under it while the
// static destructors run, in whatever order those come.
Tolm::Mutex& renderMutex() {
    static Tolm::Mutex* mutex = new Tolm::Mutex;
    return *mutex;
}

}  // namespace

void lockRender() { renderMutex().lock(); }

void unlockRender() { renderMutex().unlock(); }

}  // namespace Tolm_render
