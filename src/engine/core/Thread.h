#pragma once
// A thread of the engine: subclasses implement run(), whose result is the exit code.
// start() is called once. A joined thread is waited for by its owner; a detached thread
// deletes its own object when run() returns, so it must be allocated with new.
// A thread is never stopped from outside: owners make run() return, then join.
#include <cstdint>
#include <pthread.h>

#include "engine/core/Mutex.h"

namespace Tolm {

// Thread priorities the engine uses (best effort on this platform: lowering works for any
// process, raising above normal needs privileges and is silently not done otherwise).
enum ThreadPriority : int { kPriorityNormal = 0, kPriorityBelowNormal = -1, kPriorityLowest = -2 };

class Thread {
public:
    // name: shown by debuggers and tools (at most 15 characters are kept); null = unnamed.
    // stackKb: stack size in KB; 0 = the default.
    explicit Thread(const char* name = nullptr, int stackKb = 0);
    // Does not stop the thread. A detached thread's object is deleted by the thread itself.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread. When the system refuses to create it (no resources, a stack size it
    // cannot give) the failure is logged and the thread stays not started and not running;
    // run() never runs, and a detached object is then still the caller's to delete. Returns
    // whether the thread was created: a detached thread may have ended, and deleted its
    // object, by the time start() returns, so the result is the only safe way to know.
    bool start(bool detached);
    // Waits for the thread to end and returns its exit code. 0 at once for a thread that was
    // never started, failed to start, or is detached.
    uint32_t join();
    // Sets the thread's priority (kPriority...). Applied at once to a running thread, or when
    // it starts if it has not yet.
    void setPriority(int priority);

    // True from start() until run() returns.
    bool running();
    // True after a successful start(); cleared by join(), and by a detached thread when its
    // body returns.
    bool started();
    const char* name() const { return name_; }

protected:
    virtual int run() = 0;

private:
    static void* entry(void* self);
    int threadMain();
    [[nodiscard]] bool create(bool detached);
    void applyPriorityLocked();

    pthread_t handle_{};
    bool hasHandle_ = false;
    Mutex stateMutex_;
    bool running_ = false;
    bool started_ = false;
    bool detached_ = false;
    const char* name_;
    int stackKb_;
    int priority_ = kPriorityNormal;
    int kernelThreadId_ = 0;  // known while the thread runs
};

// Names the calling thread for debuggers and tools (at most 15 characters are kept).
void setThreadName(const char* name);

// For tests of what owners do when the system refuses a thread: while set, every start() of a
// thread of exactly this name fails as a refused creation does. The caller keeps the string
// alive until it clears the refusal with null.
void refuseThreadStarts(const char* name);

// For tests of what a thread does first against what its starter does once it has started it:
// while set, every start() of a thread of exactly this name calls created on the starting thread
// as soon as the thread exists, before start() returns (the new thread runs meanwhile). The
// caller keeps the string alive until it clears the hook with null. Unset, a start pays one
// atomic load for it.
void setThreadCreatedHook(const char* name, void (*created)());

}  // namespace Tolm
