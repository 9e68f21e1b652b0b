#pragma once
// A thread of the engine: subclasses implement run(), whose result is the exit code.
// start() is called once. A joined thread is waited for by its owner; a detached thread
// deletes its own object when run() returns, so it must be allocated with new.
#include <cstdint>
#include <pthread.h>

#include "engine/core/Mutex.h"

namespace Tolm {

// Thread priorities the engine uses (best effort on this platform).
enum ThreadPriority : int { kPriorityNormal = 0, kPriorityBelowNormal = -1, kPriorityLowest = -2 };

class Thread {
public:
    // name: shown by debuggers and tools (at most 15 characters are kept); null = unnamed.
    // stackKb: stack size in KB; 0 = the default.
    explicit Thread(const char* name = nullptr, int stackKb = 0);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread. A failed creation is logged and leaves the thread not started.
    void start(bool detached);
    // Waits for the thread to end and returns its exit code; 0 when it was never started.
    uint32_t join();
    // Priority of this thread: applied to a joinable thread, or to a detached one only when
    // called from that thread itself.
    void setPriority(int priority);

    bool running();
    bool started();
    const char* name() const { return name_; }

protected:
    virtual int run() = 0;

private:
    static void* entry(void* self);
    int threadMain();
    bool create(bool detached);

    pthread_t handle_{};
    bool hasHandle_ = false;
    Mutex stateMutex_;
    bool running_ = false;
    bool started_ = false;
    bool detached_ = false;
    const char* name_;
    int stackKb_;
};

// Names the calling thread for debuggers (at most 15 characters are kept).
void setThreadName(const char* name);

}  // namespace Tolm
