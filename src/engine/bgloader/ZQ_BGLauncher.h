#pragma once
// One worker thread ("BGlauncher", below-normal priority) that runs queued tasks one at a
// time, lowest priority key first and equal keys in arrival order.
//
// The launcher starts paused: while paused, new tasks do not wake a sleeping worker, but a
// worker that is awake keeps taking queued tasks. Resuming wakes it when work is queued.
// The worker prints "BGLauncher thread sleeping...\n" each time it finds the queue empty.
//
// Tasks belong to their callers; the launcher only orders and runs them. The key kLoadNow
// runs a new task at once on the calling thread instead of queueing it. When the system
// refuses the worker thread, every task runs so, whatever its key.
//
// Destroying the launcher (or stop()) lets the running task finish, drops every queued task
// (back to state idle) and joins the worker. Classes that derive from the launcher and own
// tasks call stop() first in their own destructor, so no task dies under the worker.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Condition.h"
#include "engine/core/Mutex.h"
#include "engine/core/Thread.h"

class ZQ_BGLauncher {
public:
    // Task states.
    enum State : int { kIdle = 0, kQueued = 1, kRunning = 2, kDone = 3 };

    // Priority class in the high half, a load-order hint in the low half.
    static int64_t makeKey(int priorityClass, uint32_t hint) {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(priorityClass)) << 32) | hint);
    }
    // Smaller than every key a caller builds from a class of 0 or more: load now.
    static constexpr int64_t kLoadNow = static_cast<int64_t>(0xF000000000000001ull);

    class Task {
    public:
        Task() = default;
        virtual ~Task() = default;
        Task(const Task&) = delete;
        Task& operator=(const Task&) = delete;

        // The work; runs on the worker (or on the caller for kLoadNow) with no launcher lock.
        virtual void run() = 0;
        virtual void prepare() {}

        // Readable from any thread without locking; changes under the launcher's mutex.
        [[nodiscard]] int state() const { return state_.load(std::memory_order_acquire); }
        [[nodiscard]] const std::string& name() const { return name_; }
        void setName(const std::string& name) { name_ = name; }

    private:
        friend class ZQ_BGLauncher;
        using Queue = std::multimap<int64_t, Task*>;
        Queue::iterator position_;  // valid while queued
        // The queue node taken out when the task left the queue, kept for its next entry: the
        // node is then made and freed by the thread that owns the task, never by the worker.
        Queue::node_type spareNode_;
        ZQ_BGLauncher* owner_ = nullptr;
        std::atomic<int> state_{kIdle};
        std::string name_;
    };

    ZQ_BGLauncher();
    virtual ~ZQ_BGLauncher();
    ZQ_BGLauncher(const ZQ_BGLauncher&) = delete;
    ZQ_BGLauncher& operator=(const ZQ_BGLauncher&) = delete;

    // Queues an idle task under the key (kLoadNow: runs it here and returns when done).
    void enqueue(Task* task, int64_t key);
    // Moves a queued task to the new key; a task in any other state is left alone.
    void requeue(Task* task, int64_t key);
    // Takes a queued task out of the queue (back to idle): true; otherwise false.
    bool cancel(Task* task);
    // Waits while the task is queued or running; true when it has run, false when it will not
    // run (a stop dropped it, or it was queued after the stop). Never call it holding a lock the
    // task's work may need.
    bool waitFor(Task* task);

    void setPaused(bool paused);
    [[nodiscard]] bool paused();
    // True when nothing is queued; a running task does not count.
    [[nodiscard]] bool isIdle();
    // How many tasks wait in the queue.
    [[nodiscard]] size_t queueLength();
    // True while the worker waits for work. While paused nothing but stop() wakes it then,
    // so tests and the start-up check know that new requests stay queued.
    [[nodiscard]] bool sleeping();

    // Lets the running task finish, drops the queue and joins the worker; later tasks are
    // only run by kLoadNow. Safe to call more than once.
    void stop();

private:
    class Worker : public Tolm::Thread {
    public:
        explicit Worker(ZQ_BGLauncher& launcher) : Thread("BGlauncher"), launcher_(launcher) {}

    protected:
        int run() override;

    private:
        ZQ_BGLauncher& launcher_;
    };

    void work();
    // The caller holds mutex_.
    void enqueueLocked(Task* task, int64_t key);
    // Puts the task into the queue under the key, in its spare node when it has one.
    void insertLocked(Task* task, int64_t key);
    void runHere(Task* task);

    Tolm::Mutex mutex_;
    bool paused_ = true;
    bool quitting_ = false;
    bool workerless_ = false;  // the system refused the worker; set once, before any task
    bool sleeping_ = false;
    std::multimap<int64_t, Task*> queue_;
    Tolm::Condition taskAvailable_{mutex_};
    Tolm::Condition taskDone_{mutex_};
    Worker worker_{*this};
};
