#include "platform/gpu/Buffer.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gpu/DeviceImpl.h"

namespace Tolm::Gpu {

Buffer::Buffer(Device* device, uint32_t size, uint32_t usage, Pool pool, uint32_t glTarget)
    : Resource(device), size_(size), usage_(usage), pool_(pool), glTarget_(glTarget), shadow_(size) {}

VertexBuffer::VertexBuffer(Device* device, uint32_t size, uint32_t usage, Pool pool)
    : Buffer(device, size, usage, pool, GL_ARRAY_BUFFER) {}

IndexBuffer::IndexBuffer(Device* device, uint32_t size, uint32_t usage, Format format, Pool pool)
    : Buffer(device, size, usage, pool, GL_ELEMENT_ARRAY_BUFFER), format_(format) {}

namespace {

// Ring turns start on this boundary, which keeps every vertex and index offset aligned.
constexpr uint32_t kRingAlignment = 256;

}  // namespace

void Buffer::createGl(DeviceImpl& device) {
    device.assertDeviceThread();
    ringBase_ = ringUsed_ = 0;
    // Uploads go through the copy target, which no draw state uses: binding an index buffer
    // to the element target would change the vertex array's index binding.
    stores_.create(size_, isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glName_ = stores_.name();
}

void Buffer::restartRing(DeviceImpl& device, bool keep) {
    const GLuint from = glName_;
    ++device.counters.ringTurns;
    if (stores_.turn(size_)) ++device.counters.bufferOrphans;
    glName_ = stores_.name();
    if (keep && ringUsed_ > 0) {
        // The contents move along; draws issued before still read them from the store left.
        glBindBuffer(GL_COPY_READ_BUFFER, from);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, ringBase_, 0, ringUsed_);
    } else {
        ringUsed_ = 0;
    }
    ringBase_ = 0;
    device.dirty |= Dirty::VertexInput | Dirty::Indices;
}

void Buffer::uploadGl(DeviceImpl& device, uint32_t offset, uint32_t size, const uint8_t* data, bool discard) {
    device.assertDeviceThread();
    if (glName_ == 0) return;
    if (discard) {
        // The new contents go past everything the previous turns wrote.
        const uint64_t next = ringUsed_ == 0 ? ringBase_
                                             : (uint64_t(ringBase_) + ringUsed_ + kRingAlignment - 1) / kRingAlignment *
                                                   kRingAlignment;
        if (next + offset + size <= size_) {
            if (next != ringBase_) device.dirty |= Dirty::VertexInput;
            ringBase_ = uint32_t(next);
            ringUsed_ = 0;
        } else {
            restartRing(device, false);
        }
    } else if (uint64_t(ringBase_) + offset + size > size_) {
        restartRing(device, true);
    }
    if (size == 0) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, glName_);
    glBufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(ringBase_) + offset, size, data);
    ringUsed_ = std::max(ringUsed_, offset + size);
    device.counters.uploadedBytes += size;
}

void Buffer::destroyGl() {
    if (glName_ == 0) return;
    for (int i = 0; i < 2; ++i) {
        if (stores_.nameAt(i) != 0) device()->impl_->gl.forgetBuffer(stores_.nameAt(i));
    }
    stores_.destroy();
    glName_ = 0;
}

void* Buffer::lock(uint32_t offset, uint32_t size, uint32_t flags) {
    if (offset > size_) return nullptr;
    if (size == 0) size = size_ - offset;
    if (size > size_ - offset || size == 0) return nullptr;
    if (!isDynamic()) flags &= ~(Lock::Discard | Lock::NoOverwrite);
    bool unlocked = false;
    if (!locked_.compare_exchange_strong(unlocked, true, std::memory_order_acquire)) return nullptr;
    lockOffset_ = offset;
    lockSize_ = size;
    lockFlags_ = flags;
    return shadow_.data() + offset;
}

void Buffer::unlock() { unlock(lockSize_); }

void Buffer::unlock(uint32_t writtenBytes) {
    if (!locked_.load(std::memory_order_acquire)) return;
    // The buffer stays locked until its bytes are taken: a new lock from another thread must
    // not write into them while they are read here.
    upload(writtenBytes);
    locked_.store(false, std::memory_order_release);
}

void Buffer::upload(uint32_t writtenBytes) {
    if (lockFlags_ & Lock::ReadOnly) return;
    bool discard = (lockFlags_ & Lock::Discard) != 0;
    uint32_t offset = lockOffset_, size = writtenBytes < lockSize_ ? writtenBytes : lockSize_;
    // A discard starts the contents afresh even when nothing was written, so draws never read
    // another frame's data as this one's.
    if (size == 0 && !discard) return;
    if (!device()) return;  // no GL storage left to update
    DeviceImpl& impl = *device()->impl_;
    if (impl.onDeviceThread()) {
        impl.runQueue();
        uploadGl(impl, offset, size, shadow_.data() + offset, discard);
        return;
    }
    auto copy = std::make_shared<std::vector<uint8_t>>(shadow_.data() + offset, shadow_.data() + offset + size);
    impl.runOnDevice([this, &impl, offset, size, copy, discard] { uploadGl(impl, offset, size, copy->data(), discard); });
}

}  // namespace Tolm::Gpu
