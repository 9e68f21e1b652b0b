/*
 * Keeps two GL buffers and a fence for each, writing through GL_COPY_WRITE_BUFFER, which leaves a
 * vertex array's element binding alone. create comes first, as it sets the usage hint that later
 * stores reuse.
 */
#include "platform/gpu/RingStores.h"

#include <epoxy/gl.h>

namespace Tolm::Gpu {

namespace {

void makeStore(uint32_t name, uint32_t size, uint32_t usage) {
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glBufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(size), nullptr, usage);
}

}  // namespace

void RingStores::create(uint32_t size, uint32_t usage) {
    destroy();
    usage_ = usage;
    glGenBuffers(1, &names_[0]);
    makeStore(names_[0], size, usage_);
    sizes_[0] = size;
}

bool RingStores::turn(uint32_t size) {
    // Every draw issued so far that reads this store comes before the fence.
    fences_[current_] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    current_ ^= 1;
    uint32_t& name = names_[current_];
    if (name == 0) {
        glGenBuffers(1, &name);
        makeStore(name, size, usage_);
        sizes_[current_] = size;
        return false;
    }
    // A store of another size is reallocated whatever its fence says.
    bool busy = sizes_[current_] != size;
    if (auto* fence = static_cast<GLsync>(fences_[current_])) {
        // A zero timeout only polls; a timeout or a failed wait counts as busy.
        const GLenum state = glClientWaitSync(fence, 0, 0);
        busy = busy || (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED);
        glDeleteSync(fence);
        // Emptying the slot lets the next turn away from this store set a fence without losing
        // one.
        fences_[current_] = nullptr;
    }
    if (busy) {
        makeStore(name, size, usage_);
        sizes_[current_] = size;
    } else {
        // makeStore binds the buffer in the other paths, so reuse has to bind it here.
        glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    }
    return busy;
}

void RingStores::resize(uint32_t size) {
    makeStore(names_[current_], size, usage_);
    sizes_[current_] = size;
}

void RingStores::destroy() {
    for (int i = 0; i < 2; ++i) {
        if (fences_[i] != nullptr) glDeleteSync(static_cast<GLsync>(fences_[i]));
        if (names_[i] != 0) glDeleteBuffers(1, &names_[i]);
        fences_[i] = nullptr;
        names_[i] = 0;
        sizes_[i] = 0;
    }
    current_ = 0;
}

}  // namespace Tolm::Gpu
