#pragma once
// Objects holding device objects that do not survive a device reset (render targets,
// depth-stencil surfaces, render-target and dynamic textures, dynamic buffers). Every such
// object is in one registry while it is whole; a reset tells each to release its device
// objects (newest first) and, once the device is back, to make them again (oldest first).
// Objects are made and destroyed on several threads, so the registry is locked, and a walk
// must never call into an object another thread is still building or tearing down: the
// most-derived class calls `enroll()` last in its constructor and `withdraw()` first in its
// destructor.
#include <cstdint>

namespace Tolm_render {

class UnmanagedResource {
public:
    UnmanagedResource() = default;
    // Withdraws an object its class forgot to withdraw (too late to be safe from a walk).
    virtual ~UnmanagedResource();
    UnmanagedResource(const UnmanagedResource&) = delete;
    UnmanagedResource& operator=(const UnmanagedResource&) = delete;

    // Release the device objects that a reset would refuse to keep.
    virtual void onDeviceLost() {}
    // Make them again after a successful reset.
    virtual void onDeviceReset() {}

    // Device thread, while nothing else draws: the two walks of a reset. Objects made or
    // destroyed on other threads during a walk wait for it to finish.
    static void loseAll();
    static void resetAll();
    // How many times loseAll has run: what device objects held before a change of it is gone.
    static uint64_t lossCount();
    // Number of registered objects (tests and statistics).
    static int registeredCount();

    // The registry links of one object; the registry's own node has no owner.
    struct Link {
        Link* previous = nullptr;
        Link* next = nullptr;
        UnmanagedResource* owner = nullptr;
    };

protected:
    void enroll();
    void withdraw();

private:
    Link link_;
    bool enrolled_ = false;
};

}  // namespace Tolm_render
