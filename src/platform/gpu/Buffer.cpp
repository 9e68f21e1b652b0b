#include "platform/gpu/Buffer.h"

#include "platform/gpu/DeviceImpl.h"

namespace Tolm::Gpu {

Buffer::Buffer(Device* device, uint32_t size, uint32_t usage, Pool pool, uint32_t glTarget)
    : Resource(device), size_(size), usage_(usage), pool_(pool), glTarget_(glTarget), shadow_(size, 0) {}

VertexBuffer::VertexBuffer(Device* device, uint32_t size, uint32_t usage, Pool pool)
    : Buffer(device, size, usage, pool, GL_ARRAY_BUFFER) {}

IndexBuffer::IndexBuffer(Device* device, uint32_t size, uint32_t usage, Format format, Pool pool)
    : Buffer(device, size, usage, pool, GL_ELEMENT_ARRAY_BUFFER), format_(format) {}

void Buffer::createGl(DeviceImpl& device) {
    device.assertDeviceThread();
    GLuint name = 0;
    glGenBuffers(1, &name);
    glName_ = name;
    // Uploads go through the copy target, which no draw state uses: binding an index buffer
    // to the element target would change the vertex array's index binding.
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    glBufferData(GL_COPY_WRITE_BUFFER, size_, nullptr, isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

void Buffer::uploadGl(DeviceImpl& device, uint32_t offset, uint32_t size, const uint8_t* data, bool orphan) {
    device.assertDeviceThread();
    if (glName_ == 0) return;
    glBindBuffer(GL_COPY_WRITE_BUFFER, glName_);
    if (orphan) glBufferData(GL_COPY_WRITE_BUFFER, size_, nullptr, GL_DYNAMIC_DRAW);
    if (size == 0) return;
    glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, data);
    device.counters.uploadedBytes += size;
}

void Buffer::destroyGl() {
    if (glName_ == 0) return;
    device()->impl_->gl.forgetBuffer(glName_);
    GLuint name = glName_;
    glDeleteBuffers(1, &name);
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
    bool orphan = (lockFlags_ & Lock::Discard) != 0;
    uint32_t offset = lockOffset_, size = writtenBytes < lockSize_ ? writtenBytes : lockSize_;
    // A discarded buffer is orphaned even when nothing was written, so draws never read
    // another frame's data as this one's.
    if (size == 0 && !orphan) return;
    if (!device()) return;  // no GL storage left to update
    DeviceImpl& impl = *device()->impl_;
    if (impl.onDeviceThread()) {
        impl.runQueue();
        uploadGl(impl, offset, size, shadow_.data() + offset, orphan);
        return;
    }
    auto copy = std::make_shared<std::vector<uint8_t>>(shadow_.begin() + offset, shadow_.begin() + offset + size);
    impl.runOnDevice([this, &impl, offset, size, copy, orphan] { uploadGl(impl, offset, size, copy->data(), orphan); });
}

}  // namespace Tolm::Gpu
