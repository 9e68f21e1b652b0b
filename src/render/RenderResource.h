#pragma once
// The bases of every render resource. Resources are destroyed through deferredRelease
// (DeferredRelease.h) by their virtual destructor, never deleted directly by their users while
// a frame may still draw them.
#include <cstdint>

namespace Tolm_render {

class IRenderResource_Base {
public:
    virtual ~IRenderResource_Base() = default;
};

}  // namespace Tolm_render

namespace Tolm {

// Adds the reference count that resource owners (texture maps, scenes) keep.
template <class Interface>
class ManagedResource : public Tolm_render::IRenderResource_Base {
public:
    int32_t refCount = 0;
};

}  // namespace Tolm

namespace Tolm_render {

template <class Interface>
class IRenderResource : public Tolm::ManagedResource<Interface> {
public:
    // Bytes of device memory the driver manages for this resource (0 when not managed).
    virtual int64_t managedMemorySize() const = 0;
    // Bytes of device memory the resource takes.
    virtual int64_t memorySize() const = 0;
};

}  // namespace Tolm_render
