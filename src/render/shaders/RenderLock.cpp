#include "render/shaders/RenderLock.h"

#include "engine/core/Mutex.h"

namespace Tolm_render {

namespace {

Tolm::Mutex& renderMutex() {
    static Tolm::Mutex mutex;
    return mutex;
}

}  // namespace

void lockRender() { renderMutex().lock(); }

void unlockRender() { renderMutex().unlock(); }

}  // namespace Tolm_render
