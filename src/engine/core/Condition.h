#pragma once
// A condition variable over the owner's Tolm::Mutex. The caller of wait() holds that mutex.
// signal() wakes one waiter; a signal or broadcast with no waiter is lost, so callers wait
// in a loop over their own predicate.
#include <condition_variable>

#include "engine/core/Mutex.h"

namespace Tolm {

class Condition {
public:
    explicit Condition(Mutex& mutex) : mutex_(mutex) {}
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    void signal() { cv_.notify_one(); }
    void broadcast() { cv_.notify_all(); }
    void wait() { cv_.wait(mutex_); }
    // Waits at most the given time; returns false on timeout.
    bool waitFor(unsigned milliseconds) {
        return cv_.wait_for(mutex_, std::chrono::milliseconds(milliseconds)) == std::cv_status::no_timeout;
    }

private:
    Mutex& mutex_;
    std::condition_variable_any cv_;
};

}  // namespace Tolm
