#include "render/DeferredRelease.h"

#include <vector>

#include "engine/core/Mutex.h"

namespace Tolm_render {

namespace {

constexpr int kSlots = 3;

struct DeferredReleaseQueue {
    Tolm::Mutex mutex;
    std::vector<IRenderResource_Base*> slots[kSlots];
    bool inFlight[kSlots] = {};
    int gameSlot = 0;
    int renderSlot = 0;
};

// Built on first use so that resources released by other static objects find it; never
// destroyed, so late releases at exit stay safe (what it still holds is not destroyed).
DeferredReleaseQueue& queue() {
    static auto* instance = new DeferredReleaseQueue;
    return *instance;
}

}  // namespace

void deferredRelease(IRenderResource_Base* resource) {
    DeferredReleaseQueue& q = queue();
    Tolm::MutexLock lock(q.mutex);
    if (q.inFlight[q.gameSlot]) {
        q.slots[q.gameSlot].push_back(resource);
    } else {
        delete resource;
    }
}

void deferredReleaseNextFrame() {
    DeferredReleaseQueue& q = queue();
    Tolm::MutexLock lock(q.mutex);
    q.gameSlot = (q.gameSlot + 1) % kSlots;
    q.inFlight[q.gameSlot] = true;
}

void deferredReleaseFrameDone() {
    DeferredReleaseQueue& q = queue();
    Tolm::MutexLock lock(q.mutex);
    q.renderSlot = (q.renderSlot + 1) % kSlots;
    q.inFlight[q.renderSlot] = false;
    flushDeferredReleaseSlot();
}

void deferredReleaseAll() {
    DeferredReleaseQueue& q = queue();
    Tolm::MutexLock lock(q.mutex);
    for (int i = 0; i < kSlots; ++i) {
        q.renderSlot = (q.renderSlot + 1) % kSlots;
        q.inFlight[q.renderSlot] = false;
        flushDeferredReleaseSlot();
    }
    q.gameSlot = q.renderSlot;
}

void flushDeferredReleaseSlot() {
    DeferredReleaseQueue& q = queue();
    Tolm::MutexLock lock(q.mutex);  // recursive: the caller already holds it
    std::vector<IRenderResource_Base*>& slot = q.slots[q.renderSlot];
    // Take the list first: a destructor may release further resources into the queue.
    std::vector<IRenderResource_Base*> parked;
    parked.swap(slot);
    for (IRenderResource_Base* resource : parked) delete resource;
}

}  // namespace Tolm_render
