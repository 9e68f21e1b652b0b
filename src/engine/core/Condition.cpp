#include "engine/core/Condition.h"

#include <atomic>

namespace Tolm {

namespace {
std::atomic<void (*)()> releasedHook{nullptr};
}  // namespace

void Condition::setReleasedHookForTests(void (*hook)()) { releasedHook = hook; }

// The wake is sent before the state is let go: a released waiter cannot leave wait() before
// it, so the waiter may destroy the condition as soon as it has left (a one-shot hand-over
// whose signaller does not hold the owner's mutex), and the signal never touches a condition
// that is gone. Woken a moment early, the waiters only wait for the state.
void Condition::signal() {
    std::lock_guard lock(state_);
    if (released_ < nextTicket_) {
        ++released_;
        if (auto hook = releasedHook.load()) hook();
        wake_.notify_all();  // only the waiter holding that ticket leaves
    }
}

void Condition::broadcast() {
    std::lock_guard lock(state_);
    if (released_ < nextTicket_) {
        released_ = nextTicket_;
        if (auto hook = releasedHook.load()) hook();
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
