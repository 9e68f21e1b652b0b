#include "engine/bgloader/ZQ_BGLauncher.h"

#include <cstdio>
#include <mutex>
#include <utility>

ZQ_BGLauncher::ZQ_BGLauncher() {
    worker_.setPriority(Tolm::kPriorityBelowNormal);
    // Joinable: the destroyer waits for the last load before the tasks' data goes.
    workerless_ = !worker_.start(false);
}

ZQ_BGLauncher::~ZQ_BGLauncher() { stop(); }

int ZQ_BGLauncher::Worker::run() {
    launcher_.work();
    return 0;
}

void ZQ_BGLauncher::work() {
    std::unique_lock lock(mutex_);
    while (!quitting_) {
        if (queue_.empty()) {
            // Written unlocked: a slow stdout must not hold up callers that only ask whether
            // the queue is empty. Work queued meanwhile is taken before sleeping.
            lock.unlock();
            std::fputs("BGLauncher thread sleeping...\n", stdout);
            std::fflush(stdout);
            lock.lock();
            if (!queue_.empty() || quitting_) continue;
            sleeping_ = true;
            taskAvailable_.wait();
            sleeping_ = false;
            continue;
        }
        Task* task = queue_.begin()->second;
        task->spareNode_ = queue_.extract(queue_.begin());
        task->state_.store(kRunning, std::memory_order_release);
        lock.unlock();
        task->run();
        lock.lock();
        task->state_.store(kDone, std::memory_order_release);
        // Every waiter re-checks its own task; a single wake-up could miss the right one.
        taskDone_.broadcast();
    }
}

void ZQ_BGLauncher::enqueueLocked(Task* task, int64_t key) {
    task->owner_ = this;
    task->state_.store(kQueued, std::memory_order_release);
    // Without a worker a queued task would wait for ever.
    if (key == kLoadNow || workerless_) {
        runHere(task);
        return;
    }
    insertLocked(task, key);
    if (!paused_) taskAvailable_.signal();
}

void ZQ_BGLauncher::insertLocked(Task* task, int64_t key) {
    if (task->spareNode_.empty()) {
        task->position_ = queue_.emplace(key, task);
        return;
    }
    task->spareNode_.key() = key;
    task->position_ = queue_.insert(std::move(task->spareNode_));
}

void ZQ_BGLauncher::runHere(Task* task) {
    task->state_.store(kRunning, std::memory_order_release);
    mutex_.unlock();
    task->run();
    mutex_.lock();
    task->state_.store(kDone, std::memory_order_release);
    taskDone_.broadcast();
}

void ZQ_BGLauncher::enqueue(Task* task, int64_t key) {
    std::lock_guard lock(mutex_);
    enqueueLocked(task, key);
}

void ZQ_BGLauncher::requeue(Task* task, int64_t key) {
    std::lock_guard lock(mutex_);
    if (task->state() != kQueued) return;
    task->spareNode_ = queue_.extract(task->position_);
    insertLocked(task, key);
}

bool ZQ_BGLauncher::cancel(Task* task) {
    std::lock_guard lock(mutex_);
    if (task->state() != kQueued) return false;
    task->spareNode_ = queue_.extract(task->position_);
    task->owner_ = nullptr;
    task->state_.store(kIdle, std::memory_order_release);
    return true;
}

bool ZQ_BGLauncher::waitFor(Task* task) {
    std::lock_guard lock(mutex_);
    // After the stop no worker takes a queued task: one queued since then would never run.
    while (task->state() == kRunning || (task->state() == kQueued && !quitting_)) taskDone_.wait();
    return task->state() == kDone;
}

void ZQ_BGLauncher::setPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
    if (!paused && !queue_.empty()) taskAvailable_.signal();
}

bool ZQ_BGLauncher::paused() {
    std::lock_guard lock(mutex_);
    return paused_;
}

bool ZQ_BGLauncher::isIdle() {
    std::lock_guard lock(mutex_);
    return queue_.empty();
}

size_t ZQ_BGLauncher::queueLength() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool ZQ_BGLauncher::sleeping() {
    std::lock_guard lock(mutex_);
    return sleeping_;
}

void ZQ_BGLauncher::stop() {
    {
        std::lock_guard lock(mutex_);
        if (quitting_) return;
        quitting_ = true;
        while (!queue_.empty()) {
            Task* task = queue_.begin()->second;
            task->spareNode_ = queue_.extract(queue_.begin());
            task->owner_ = nullptr;
            task->state_.store(kIdle, std::memory_order_release);
        }
        taskAvailable_.broadcast();
        // Waiters for the dropped tasks see them idle and return.
        taskDone_.broadcast();
    }
    worker_.join();
}
