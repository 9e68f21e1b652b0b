#pragma once
// Mutexes as the engine uses them: a holder of one mutex and a scoped lock over it.
// The mutex may be taken again by the thread that holds it, as the engine's callers expect.
#include <mutex>

namespace Tolm {

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() {
        handle_.lock();
        ++depth_;
    }
    void unlock() {
        --depth_;
        handle_.unlock();
    }
    [[nodiscard]] bool tryLock() {
        if (!handle_.try_lock()) return false;
        ++depth_;
        return true;
    }
    // Lets std::unique_lock and std::condition_variable_any use it directly.
    [[nodiscard]] bool try_lock() { return tryLock(); }

private:
    friend class Condition;

    // A waiting thread must let go of every level it holds, or a signaller blocks on the
    // levels left behind. Both are called by the holder only.
    int unlockAll() {
        const int depth = depth_;
        for (int i = 0; i < depth; ++i) unlock();
        return depth;
    }
    void relock(int depth) {
        for (int i = 0; i < depth; ++i) lock();
    }

    std::recursive_mutex handle_;
    int depth_ = 0;  // levels held by the owning thread; only that thread touches it
};

// Waits for the mutex without timeout; releases it on destruction while still held.
// Code that releases early calls unlock(), which clears the held flag first.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : mutex_(&mutex), held_(true) { mutex_->lock(); }
    ~MutexLock() {
        if (held_) mutex_->unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void unlock() {
        if (held_) {
            held_ = false;
            mutex_->unlock();
        }
    }
    bool held() const { return held_; }

private:
    Mutex* mutex_;
    bool held_;
};

}  // namespace Tolm
