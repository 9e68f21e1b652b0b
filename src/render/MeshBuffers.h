#pragma once
// Vertex and index buffers of meshes and render queues. Static buffers are managed by the
// device and survive resets; dynamic ones live in the default pool, so their dynamic
// subclasses release and rebuild them around a device reset.
#include <cstdint>
#include <vector>

#include "platform/gpu/Device.h"
#include "render/UnmanagedResource.h"
#include "render/VertexLayout.h"

namespace Tolm_render {

class VertexBuffer {
public:
    VertexBuffer() = default;
    ~VertexBuffer() { destroy(); }
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // Takes the elements of a list ended by kUsageEnd at running offsets; the stride is their
    // sum. Dynamic: default pool, write-only and dynamic; else managed and write-only. False
    // when the device refuses the buffer (it then stays null).
    [[nodiscard]] bool create(const VertexElement* elements, int32_t vertexCount, bool dynamic);
    // The whole buffer; DISCARD and NOOVERWRITE pass only for dynamic buffers. Null on failure.
    void* lock(uint32_t flags);
    void unlock();
    // Unlocks, uploading only the first bytes written.
    void unlockWritten(uint32_t bytes);
    // Releases the device buffer and forgets the elements.
    void destroy();

    Tolm::Gpu::VertexBuffer* buffer() const { return buffer_; }
    int32_t vertexCount() const { return vertexCount_; }
    int32_t stride() const { return stride_; }
    const std::vector<StreamElement>& elements() const { return elements_; }
    // The element list (usage and type, ended by kUsageEnd) for declaration lookups.
    const VertexElement* elementList() const { return list_.data(); }

protected:
    [[nodiscard]] bool makeBuffer();
    Tolm::Gpu::Pool pool_ = Tolm::Gpu::Pool::Managed;
    uint32_t usage_ = Tolm::Gpu::Usage::WriteOnly;
    Tolm::Gpu::VertexBuffer* buffer_ = nullptr;
    int32_t vertexCount_ = 0;
    int32_t stride_ = 0;
    std::vector<StreamElement> elements_;
    std::vector<VertexElement> list_;
};

class IndexBuffer {
public:
    IndexBuffer() = default;
    ~IndexBuffer() { destroy(); }
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    // indexSize 4 gives 32-bit indices, anything else 16-bit; pool and usage as for vertices.
    [[nodiscard]] bool create(int32_t indexCount, int32_t indexSize, bool dynamic);
    void* lock(uint32_t flags);
    void unlock();
    // Uploads only the first bytes of the locked range.
    void unlockWritten(uint32_t bytes);
    void destroy();

    Tolm::Gpu::IndexBuffer* buffer() const { return buffer_; }
    int32_t indexCount() const { return indexCount_; }
    int32_t indexSize() const { return indexSize_; }

protected:
    [[nodiscard]] bool makeBuffer();
    Tolm::Gpu::Pool pool_ = Tolm::Gpu::Pool::Managed;
    uint32_t usage_ = Tolm::Gpu::Usage::WriteOnly;
    Tolm::Gpu::IndexBuffer* buffer_ = nullptr;
    int32_t indexCount_ = 0;
    int32_t indexSize_ = 2;
};

// A dynamic vertex buffer kept across device resets.
class DynamicVertexBuffer final : public VertexBuffer, public UnmanagedResource {
public:
    DynamicVertexBuffer() { enroll(); }
    ~DynamicVertexBuffer() override { withdraw(); }
    void onDeviceLost() override { Tolm::Gpu::releaseAndNull(buffer_); }
    void onDeviceReset() override;
};

class DynamicIndexBuffer : public IndexBuffer, public UnmanagedResource {
public:
    DynamicIndexBuffer() { enroll(); }
    ~DynamicIndexBuffer() override { withdraw(); }
    void onDeviceLost() override { Tolm::Gpu::releaseAndNull(buffer_); }
    void onDeviceReset() override;

protected:
    // For a class that derives further: it enrolls itself once whole.
    struct EnrolledByDerived {};
    explicit DynamicIndexBuffer(EnrolledByDerived) {}
};

}  // namespace Tolm_render
