#include "engine/core/Thread.h"

#include <cstring>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace Tolm {

Thread::Thread(const char* name, int stackKb) : name_(name), stackKb_(stackKb) {}

Thread::~Thread() {
    if (!detached_) {
        MutexLock lock(stateMutex_);
    }
}

void setThreadName(const char* name) {
    if (name == nullptr) return;
    char shortName[16];
    std::strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

void* Thread::entry(void* self) {
    auto* thread = static_cast<Thread*>(self);
    setThreadName(thread->name_);
    const int code = thread->threadMain();
    return reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<uint32_t>(code)));
}

int Thread::threadMain() {
    const int code = run();
    bool deleteSelf;
    {
        MutexLock lock(stateMutex_);
        running_ = false;
        deleteSelf = detached_;
        if (detached_) started_ = false;
    }
    if (deleteSelf) delete this;
    return code;
}

bool Thread::create(bool detached) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackKb_ > 0) pthread_attr_setstacksize(&attr, static_cast<size_t>(stackKb_) << 10);
    if (detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    const int error = pthread_create(&handle, &attr, &Thread::entry, this);
    pthread_attr_destroy(&attr);
    if (error != 0) {
        logError(engineLog, "Thread '%s' could not be created: %s\n", name_ ? name_ : "?", std::strerror(error));
        return false;
    }
    if (!detached) {
        handle_ = handle;
        hasHandle_ = true;
    }
    return true;
}

void Thread::start(bool detached) {
    MutexLock lock(stateMutex_);
    detached_ = detached;
    running_ = true;
    if (create(detached)) {
        started_ = true;
    } else {
        running_ = false;
    }
}

uint32_t Thread::join() {
    if (!hasHandle_) return 0;
    void* result = nullptr;
    pthread_join(handle_, &result);
    hasHandle_ = false;
    MutexLock lock(stateMutex_);
    started_ = false;
    return static_cast<uint32_t>(reinterpret_cast<intptr_t>(result));
}

void Thread::setPriority(int priority) {
    // Linux gives normal threads one policy; the nice value of the thread is the closest
    // equivalent of a below-normal priority. Raising it needs privileges, so only lowering works.
    const int niceValue = priority >= 0 ? 0 : (priority == kPriorityBelowNormal ? 5 : 10);
    if (hasHandle_ && !pthread_equal(handle_, pthread_self())) {
        return;  // Linux sets a thread's nice value only from inside it; the thread sets its own.
    }
    if (!hasHandle_ && !detached_) return;
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), niceValue);
}

bool Thread::running() {
    MutexLock lock(stateMutex_);
    return running_;
}

bool Thread::started() {
    MutexLock lock(stateMutex_);
    return started_;
}

}  // namespace Tolm
