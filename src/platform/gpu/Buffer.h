#pragma once
// Vertex and index buffers. Every buffer keeps a system-memory copy, so a lock returns memory
// at once on any thread; unlock uploads the locked range (on the device thread, queued when
// called elsewhere). Lock::Discard and Lock::NoOverwrite count only for Usage::Dynamic
// buffers: a Discard lock orphans the GL storage, so draws already issued keep their data.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resource.h"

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
    // Device thread: make the GL buffer; upload a range (orphaning the storage first).
    void createGl(DeviceImpl& device);
    void uploadGl(DeviceImpl& device, uint32_t offset, uint32_t size, const uint8_t* data, bool orphan);
    // The upload of an unlock: the written part of the locked range, unless the lock was
    // read-only.
    void upload(uint32_t writtenBytes);
    uint32_t size_, usage_;
    Pool pool_;
    uint32_t glTarget_;
    std::vector<uint8_t> shadow_;
    // Taken by lock and cleared by unlock once the locked bytes are copied, from any thread.
    std::atomic<bool> locked_{false};
    uint32_t lockOffset_ = 0, lockSize_ = 0, lockFlags_ = 0;
    // Device thread only.
    uint32_t glName_ = 0;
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
