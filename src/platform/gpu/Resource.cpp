/*
 * Ties each object to its device's tracking, and hands the last release to the device when there
 * still is one.
 */
#include "platform/gpu/Resource.h"

#include "platform/gpu/DeviceImpl.h"

namespace Tolm::Gpu {

Resource::Resource(Device* device) : device_(device) {
    if (device_) device_->impl_->track(this);
}

Resource::~Resource() {
    if (device_) device_->impl_->untrack(this);
}

uint32_t Resource::addRef() {
    if (countOwner_) return countOwner_->addRef();
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t Resource::release() {
    if (countOwner_) return countOwner_->release();
    uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        // destroy may free this object before it returns, so only the local count is used
        // afterwards.
        if (device_) device_->impl_->destroy(this);
        else delete this;  // its GL objects went with the device
    }
    return left;
}

}  // namespace Tolm::Gpu
