#pragma once
// Vertex and index buffers. Every buffer keeps a system-memory copy, so a lock returns memory
// at once on any thread; unlock uploads the locked range (on the device thread, queued when
// called elsewhere). Lock::Discard and Lock::NoOverwrite count only for Usage::Dynamic
// buffers. A dynamic buffer's GL storage is used as a ring: a Discard lock starts the buffer's
// contents afresh past the bytes that draws already issued may still read; when the ring wraps
// it moves to its second store (RingStores), orphaned only while draws may still read it. Draws
// add the buffer's ring base to the offsets they are given.
#include <atomic>
#include <cstdint>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resource.h"
#include "platform/gpu/RingStores.h"
#include "platform/gpu/ZeroedBytes.h"

namespace Tolm::Gpu {

struct DeviceImpl;

class Buffer : public Resource {
public:
    uint32_t size() const { return size_; }
    uint32_t usage() const { return usage_; }
    Pool pool() const { return pool_; }
    bool isDynamic() const { return (usage_ & Usage::Dynamic) != 0; }

    // Locks size bytes from offset (size 0: to the end). Null when already locked or when the
    // range lies outside the buffer.
    [[nodiscard]] void* lock(uint32_t offset, uint32_t size, uint32_t flags);
    void unlock();
    // Uploads only the first writtenBytes of the locked range (at most the range): a buffer
    // locked whole but filled in part costs only what was written.
    void unlock(uint32_t writtenBytes);

protected:
    Buffer(Device* device, uint32_t size, uint32_t usage, Pool pool, uint32_t glTarget);
    void destroyGl() override;

private:
    friend class Device;
    friend struct DeviceImpl;
    // Device thread: make the GL buffer; upload a range (a discard starts a new ring turn).
    void createGl(DeviceImpl& device);
    void uploadGl(DeviceImpl& device, uint32_t offset, uint32_t size, const uint8_t* data, bool discard);
    // Device thread: the contents start again at the start of the other store; keep copies the
    // current contents there first.
    void restartRing(DeviceImpl& device, bool keep);
    // The upload of an unlock: the written part of the locked range, unless the lock was
    // read-only.
    void upload(uint32_t writtenBytes);
    uint32_t size_, usage_;
    Pool pool_;
    uint32_t glTarget_;
    // Zeroed without a fill: the render queue's quad buffers are megabytes, mostly never written.
    ZeroedBytes shadow_;
    // Taken by lock and cleared by unlock once the locked bytes are copied, from any thread.
    std::atomic<bool> locked_{false};
    uint32_t lockOffset_ = 0, lockSize_ = 0, lockFlags_ = 0;
    // Device thread only. glName_ is the store in use; the caller's byte 0 lies at ringBase_
    // in it, and ringUsed_ is the end of the bytes written since then.
    RingStores stores_;
    uint32_t glName_ = 0;
    uint32_t ringBase_ = 0, ringUsed_ = 0;
};

class VertexBuffer : public Buffer {
private:
    friend class Device;
    VertexBuffer(Device* device, uint32_t size, uint32_t usage, Pool pool);
};

class IndexBuffer : public Buffer {
public:
    Format format() const { return format_; }  // Format::Index16 or Format::Index32
    uint32_t indexSize() const { return format_ == Format::Index32 ? 4 : 2; }

private:
    friend class Device;
    IndexBuffer(Device* device, uint32_t size, uint32_t usage, Format format, Pool pool);
    Format format_;
};

}  // namespace Tolm::Gpu
