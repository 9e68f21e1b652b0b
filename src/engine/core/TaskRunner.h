#pragma once
// A worker thread that runs queued tasks one at a time, in queue order. The engine keeps two:
// the frame runner and the device runner, which owns the graphics device while it runs.
#include <cstddef>
#include <list>

#include "engine/core/Condition.h"
#include "engine/core/Mutex.h"
#include "engine/core/Thread.h"
#include "engine/core/WideString.h"

namespace Tolm {

class TaskRunner : public Thread {
public:
    enum TaskFlags : int { kQuit = 1 };

    struct Task {
        void (*callback)(void* userData) = nullptr;
        void* userData = nullptr;
        WString name;  // for debugging only
        int flags = 0;
    };

    explicit TaskRunner(int id);
    // Stops the runner first.
    ~TaskRunner() override;

    // Appends a task and wakes the runner. Tasks queued while the thread is not running wait
    // for its start.
    void enqueue(Task task);
    // Returns once the list is empty: every task queued so far has finished (or was dropped
    // by a stop). While the thread is not running (never started, refused by the system, or
    // stopped) nobody would take the tasks: they are dropped and the call returns at once.
    void waitIdle();
    // Puts a quit task in front of the list and joins the thread: a task that is running
    // finishes, every task behind it is dropped. Nothing for a runner never started.
    void stop();

    // Tasks in the list, the running one included.
    size_t queuedTasks();
    int id() const { return id_; }

protected:
    int run() override;

private:
    // The caller holds the mutex.
    void dropAllLocked();

    Mutex mutex_;
    std::list<Task> tasks_;
    Condition taskDone_{mutex_};
    Condition taskAvailable_{mutex_};
    int id_;
};

// Static runners, constructed not started; the engine starts them.
extern TaskRunner frameTaskRunner;
extern TaskRunner deviceTaskRunner;

}  // namespace Tolm
