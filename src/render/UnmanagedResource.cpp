/*
 * Keeps live objects in one mutex-guarded ring and walks it around a device reset. enroll appends
 * at the tail; loseAll runs from the tail back and resetAll from the head forward, both holding
 * the lock across the callbacks.
 */
#include "render/UnmanagedResource.h"

#include <atomic>

#include "engine/core/Mutex.h"

namespace Tolm_render {

namespace {

// A doubly linked list around a sentinel: the sentinel's next is the oldest registration,
// its previous the newest.
struct Registry {
    Tolm::Mutex mutex;
    UnmanagedResource::Link sentinel;
    int count = 0;

    // An empty ring points at itself, so linking and unlinking need no null checks.
    Registry() { sentinel.previous = sentinel.next = &sentinel; }
};

Registry& registry() {
    // Never destroyed: objects with static lifetime may unregister during exit.
    static auto* instance = new Registry;
    return *instance;
}

}  // namespace

UnmanagedResource::~UnmanagedResource() { withdraw(); }

void UnmanagedResource::enroll() {
    Registry& r = registry();
    Tolm::MutexLock lock(r.mutex);
    // Linking a node a second time would break the ring.
    if (enrolled_) return;
    enrolled_ = true;
    link_.owner = this;
    link_.previous = r.sentinel.previous;
    link_.next = &r.sentinel;
    r.sentinel.previous->next = &link_;
    r.sentinel.previous = &link_;
    ++r.count;
}

void UnmanagedResource::withdraw() {
    Registry& r = registry();
    Tolm::MutexLock lock(r.mutex);
    if (!enrolled_) return;
    enrolled_ = false;
    link_.previous->next = link_.next;
    link_.next->previous = link_.previous;
    --r.count;
}

namespace {
std::atomic<uint64_t> losses{0};
}  // namespace

uint64_t UnmanagedResource::lossCount() { return losses.load(std::memory_order_acquire); }

void UnmanagedResource::loseAll() {
    Registry& r = registry();
    Tolm::MutexLock lock(r.mutex);
    // Counted before the callbacks, so a handler that reads lossCount already sees the new number.
    losses.fetch_add(1, std::memory_order_acq_rel);
    // The next link is read after the callback returns, so a handler must not destroy its own
    // object.
    for (Link* link = r.sentinel.previous; link != &r.sentinel; link = link->previous) link->owner->onDeviceLost();
}

void UnmanagedResource::resetAll() {
    Registry& r = registry();
    Tolm::MutexLock lock(r.mutex);
    for (Link* link = r.sentinel.next; link != &r.sentinel; link = link->next) link->owner->onDeviceReset();
}

int UnmanagedResource::registeredCount() {
    Registry& r = registry();
    Tolm::MutexLock lock(r.mutex);
    return r.count;
}

}  // namespace Tolm_render
