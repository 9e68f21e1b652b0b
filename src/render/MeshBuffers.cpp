/*
 * Creates vertex and index buffers on the device, locks them for writing and rebuilds the dynamic
 * ones after a device reset. The create methods record pool, usage, count and element size in
 * members, and makeBuffer works from those alone, which lets onDeviceReset repeat it without the
 * original arguments. A rebuild does not bring back the contents, so they must be written again.
 */
#include "render/MeshBuffers.h"

#include "render/DX9Context.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

Gpu::Device* device() { return dx9Context ? dx9Context->device() : nullptr; }

// Direct3D 9 allows these two flags only on dynamic buffers, so they are removed for static ones;
// other flags pass unchanged.
uint32_t lockFlagsFor(uint32_t usage, uint32_t flags) {
    if (!(usage & Gpu::Usage::Dynamic)) flags &= ~(Gpu::Lock::Discard | Gpu::Lock::NoOverwrite);
    return flags;
}

}  // namespace

// Starts with destroy, so it can be called again with a new layout. That also empties the stored
// list, so never pass this buffer's own elementList().
bool VertexBuffer::create(const VertexElement* elements, int32_t vertexCount, bool dynamic) {
    destroy();
    pool_ = dynamic ? Gpu::Pool::Default : Gpu::Pool::Managed;
    usage_ = dynamic ? (Gpu::Usage::WriteOnly | Gpu::Usage::Dynamic) : Gpu::Usage::WriteOnly;
    vertexCount_ = vertexCount;
    stride_ = 0;
    // Each element starts where the previous one ended: FLOAT3, FLOAT3, FLOAT2 get offsets 0, 12
    // and 24 and a stride of 32. A null list leaves the stride at 0, which makeBuffer rejects.
    for (const VertexElement* element = elements; element && element->usage != kUsageEnd; ++element) {
        elements_.push_back({element->usage, element->type, stride_});
        list_.push_back(*element);
        stride_ += declTypeSize(element->type);
    }
    // The loop stops before the end marker, so it is added back for readers of elementList().
    list_.push_back({kUsageEnd, 0});
    return makeBuffer();
}

bool VertexBuffer::makeBuffer() {
    Gpu::Device* dev = device();
    // Computed in 64 bits so that an oversized buffer is refused instead of wrapping: 32 bytes *
    // 200000000 vertices is 6.4 billion, above UINT32_MAX.
    const int64_t size = static_cast<int64_t>(stride_) * vertexCount_;
    if (!dev || size <= 0 || size > UINT32_MAX) return false;
    buffer_ = dev->createVertexBuffer(static_cast<uint32_t>(size), usage_, pool_);
    return buffer_ != nullptr;
}

void* VertexBuffer::lock(uint32_t flags) { return buffer_ ? buffer_->lock(0, 0, lockFlagsFor(usage_, flags)) : nullptr; }

void VertexBuffer::unlock() {
    if (buffer_) buffer_->unlock();
}

void VertexBuffer::unlockWritten(uint32_t bytes) {
    if (buffer_) buffer_->unlock(bytes);
}

void VertexBuffer::destroy() {
    elements_.clear();
    list_.clear();
    Gpu::releaseAndNull(buffer_);
}

bool IndexBuffer::create(int32_t indexCount, int32_t indexSize, bool dynamic) {
    destroy();
    pool_ = dynamic ? Gpu::Pool::Default : Gpu::Pool::Managed;
    usage_ = dynamic ? (Gpu::Usage::WriteOnly | Gpu::Usage::Dynamic) : Gpu::Usage::WriteOnly;
    indexCount_ = indexCount;
    // Reduced to 2 or 4 here, so the byte size and the index format chosen in makeBuffer always
    // agree.
    indexSize_ = indexSize == 4 ? 4 : 2;
    return makeBuffer();
}

bool IndexBuffer::makeBuffer() {
    Gpu::Device* dev = device();
    const int64_t size = static_cast<int64_t>(indexSize_) * indexCount_;
    if (!dev || size <= 0 || size > UINT32_MAX) return false;
    buffer_ = dev->createIndexBuffer(static_cast<uint32_t>(size), usage_,
                                     indexSize_ == 4 ? Gpu::Format::Index32 : Gpu::Format::Index16, pool_);
    return buffer_ != nullptr;
}

void* IndexBuffer::lock(uint32_t flags) { return buffer_ ? buffer_->lock(0, 0, lockFlagsFor(usage_, flags)) : nullptr; }

void IndexBuffer::unlock() {
    if (buffer_) buffer_->unlock();
}

void IndexBuffer::unlockWritten(uint32_t bytes) {
    if (buffer_) buffer_->unlock(bytes);
}

void IndexBuffer::destroy() { Gpu::releaseAndNull(buffer_); }

// Builds only when the buffer is gone. One that was never created has size 0 and stays null, and
// after a failed rebuild lock returns null.
void DynamicVertexBuffer::onDeviceReset() {
    if (!buffer_) (void)makeBuffer();
}

// Uses the count and index size of the last create, so the index format stays the same across the
// reset.
void DynamicIndexBuffer::onDeviceReset() {
    if (!buffer_) (void)makeBuffer();
}

}  // namespace Tolm_render
