#pragma once
// A condition variable over the owner's Tolm::Mutex; the caller of wait() holds that mutex.
//
// signal() wakes exactly one thread that is waiting at that moment (the longest waiting);
// broadcast() wakes every thread waiting at that moment. Either is lost when nobody waits:
// a later wait() is not woken by it. There are no spurious wake-ups, but callers still
// re-check their own predicate after waking, since another thread may have run first.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/core/Mutex.h"

namespace Tolm {

class Condition {
public:
    explicit Condition(Mutex& mutex) : mutex_(mutex) {}
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    void signal();
    void broadcast();
    // Releases the mutex, every level the caller holds, while waiting and holds it again at
    // the same depth on return.
    void wait();
    // Runs in signal() and broadcast() once they have released a waiter and before they wake
    // it (null removes it): a test holds the signalling thread there.
    static void setReleasedHookForTests(void (*hook)());

private:
    // Each waiter draws a ticket; a signal lets the oldest unreleased ticket go, a broadcast
    // all tickets drawn so far. So a signal can neither be stolen by a thread that starts
    // waiting after it nor wake two threads.
    Mutex& mutex_;
    std::mutex state_;
    std::condition_variable wake_;
    uint64_t nextTicket_ = 0;
    uint64_t released_ = 0;
};

}  // namespace Tolm
