#include "platform/gpu/Resource.h"

#include "platform/gpu/DeviceImpl.h"

namespace Tolm::Gpu {

uint32_t Resource::addRef() {
    if (countOwner_) return countOwner_->addRef();
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t Resource::release() {
    if (countOwner_) return countOwner_->release();
    uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) device_->impl_->destroy(this);
    return left;
}

}  // namespace Tolm::Gpu
