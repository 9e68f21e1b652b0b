#pragma once
// Reference-counted base of every device object. Objects are made by the Device with one
// reference; addRef and release may be called from any thread. The last release destroys the
// object and its GL objects on the device thread: at once when called there, otherwise at the
// device thread's next run of its work queue. An object that outlives its device loses its GL
// objects with the device and no longer refers to it: its last release just deletes it.
#include <atomic>
#include <cstdint>

namespace Tolm::Gpu {

class Device;

class Resource {
public:
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Returns the new count.
    uint32_t addRef();
    // Returns the new count; 0 means the object is gone (or queued for destruction).
    uint32_t release();
    uint32_t refCount() const { return refs_.load(std::memory_order_relaxed); }

    // Null once the device is gone.
    Device* device() const { return device_; }

protected:
    // Registers the object with its device, which frees the GL objects of survivors.
    explicit Resource(Device* device);
    virtual ~Resource();

    // Deletes the GL objects; runs on the device thread just before the object is deleted.
    virtual void destroyGl() {}

private:
    friend class Device;
    friend class Surface;
    friend struct DeviceImpl;
    friend class SwapChain;
    bool countedDefault_ = false;  // counts in Device::liveDefaultPoolObjects
    std::atomic<uint32_t> refs_{1};
    Device* device_;
    // A texture's level surfaces count their references on the texture.
    Resource* countOwner_ = nullptr;
};

// Releases a pointer and nulls it; does nothing for null.
template <class T>
void releaseAndNull(T*& resource) {
    if (resource) {
        resource->release();
        resource = nullptr;
    }
}

}  // namespace Tolm::Gpu
