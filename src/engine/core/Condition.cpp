#include "engine/core/Condition.h"

namespace Tolm {

void Condition::signal() {
    std::unique_lock lock(state_);
    if (released_ < nextTicket_) {
        ++released_;
        lock.unlock();
        wake_.notify_all();  // only the waiter holding that ticket leaves
    }
}

void Condition::broadcast() {
    std::unique_lock lock(state_);
    if (released_ < nextTicket_) {
        released_ = nextTicket_;
        lock.unlock();
        wake_.notify_all();
    }
}

void Condition::wait() {
    std::unique_lock lock(state_);
    // The ticket is drawn before the owner's mutex is released, so a signal sent by a thread
    // that takes the mutex after us always sees this waiter.
    const uint64_t ticket = nextTicket_++;
    const int depth = mutex_.unlockAll();
    wake_.wait(lock, [&] { return ticket < released_; });
    lock.unlock();
    mutex_.relock(depth);
}

}  // namespace Tolm
