#include "engine/core/TaskRunner.h"

#include <mutex>
#include <utility>

#include "engine/core/StaticOrder.h"

namespace Tolm {

// Built after the loader and destroyed before it stops; each is stopped and joined as it goes.
TOLM_STATIC_ORDER(kTaskRunners) TaskRunner frameTaskRunner(3);
TOLM_STATIC_ORDER(kTaskRunners) TaskRunner deviceTaskRunner(5);
namespace {
TOLM_STATIC_ORDER(kTaskRunners) StaticNote runnersNote("task runners");
}  // namespace

TaskRunner::TaskRunner(int id) : Thread("tasks"), id_(id) {}

TaskRunner::~TaskRunner() { stop(); }

void TaskRunner::enqueue(Task task) {
    {
        MutexLock lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    // Signalled after the mutex is let go, so that the woken runner does not block on it at
    // once. Nothing is lost: a runner that found the list empty drew its wait ticket before
    // letting the mutex go.
    taskAvailable_.signal();
}

void TaskRunner::waitIdle() {
    MutexLock lock(mutex_);
    while (!tasks_.empty()) {
        if (!started()) {
            dropAllLocked();
            return;
        }
        taskDone_.wait();
    }
}

void TaskRunner::stop() {
    if (!started()) return;
    {
        MutexLock lock(mutex_);
        Task quit;
        quit.flags = kQuit;
        tasks_.push_front(std::move(quit));
        taskAvailable_.signal();
    }
    join();
    // Tasks queued after the thread quit have nobody to run them: their waiters look again.
    MutexLock lock(mutex_);
    taskDone_.broadcast();
}

size_t TaskRunner::queuedTasks() {
    MutexLock lock(mutex_);
    return tasks_.size();
}

void TaskRunner::dropAllLocked() {
    tasks_.clear();
    // Whoever waits for the runner to go idle must not wait for tasks that will never run.
    taskDone_.broadcast();
}

int TaskRunner::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (tasks_.empty()) taskAvailable_.wait();
        if (tasks_.front().flags & kQuit) {
            dropAllLocked();
            return 0;
        }
        void (*callback)(void*) = tasks_.front().callback;
        void* userData = tasks_.front().userData;
        lock.unlock();
        if (callback != nullptr) callback(userData);
        lock.lock();
        // A stop that arrived while the task ran put its quit task in front.
        if (tasks_.front().flags & kQuit) {
            dropAllLocked();
            return 0;
        }
        tasks_.pop_front();
        // Only waitIdle waits on it, for an empty list.
        if (tasks_.empty()) taskDone_.broadcast();
    }
}

}  // namespace Tolm
