/*
 * Runs a subclass's run() on a pthread and keeps the thread's state under stateMutex_, shared by
 * the owner and the new thread. start() holds that mutex while it creates the thread, and entry()
 * takes it before threadMain(), so run() begins only after start() has recorded its outcome. When
 * run() returns, threadMain() clears the running state and deletes a detached object; a joinable
 * one stays started until join() collects its exit code.
 */
#include "engine/core/Thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace Tolm {

namespace {
int currentKernelThreadId() { return static_cast<int>(syscall(SYS_gettid)); }

// Windows-style priority steps to nice values: below normal 5, lowest 10, idle 19.
int niceValueFor(int priority) { return std::clamp(-priority * 5, -20, 19); }

std::atomic<const char*> refusedName{nullptr};

bool refused(const char* name) {
    const char* refusal = refusedName.load();
    return refusal != nullptr && name != nullptr && std::strcmp(refusal, name) == 0;
}

std::atomic<const char*> createdHookName{nullptr};
std::atomic<void (*)()> createdHook{nullptr};

void callCreatedHook(const char* name) {
    // Read before the name, the reverse of the order in which setThreadCreatedHook() stores them:
    // an acquire load that sees a new function also sees the name stored ahead of it.
    void (*created)() = createdHook.load(std::memory_order_acquire);
    if (created == nullptr || name == nullptr) return;
    const char* hooked = createdHookName.load(std::memory_order_acquire);
    if (hooked != nullptr && std::strcmp(hooked, name) == 0) created();
}
}  // namespace

void refuseThreadStarts(const char* name) { refusedName.store(name); }

void setThreadCreatedHook(const char* name, void (*created)()) {
    // Cleared before the name changes and set after, so a start never calls it for another name.
    createdHook.store(nullptr, std::memory_order_release);
    createdHookName.store(name, std::memory_order_release);
    if (name != nullptr) createdHook.store(created, std::memory_order_release);
}

Thread::Thread(const char* name, int stackKb) : name_(name), stackKb_(stackKb) {}

Thread::~Thread() {
    if (!detached_) {
        // Lets a thread that is just leaving threadMain finish its last flag update.
        MutexLock lock(stateMutex_);
    }
}

void setThreadName(const char* name) {
    if (name == nullptr) return;
    // Linux takes 16 bytes with the terminator and refuses a longer name outright, so it is cut
    // here. strncpy adds no terminator when the name fills the copy, hence the explicit one.
    char shortName[16];
    std::strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = '\0';
    pthread_setname_np(pthread_self(), shortName);
}

void* Thread::entry(void* self) {
    auto* thread = static_cast<Thread*>(self);
    setThreadName(thread->name_);
    {
        MutexLock lock(thread->stateMutex_);
        thread->kernelThreadId_ = currentKernelThreadId();
        if (thread->priority_ != kPriorityNormal) thread->applyPriorityLocked();
    }
    const int code = thread->threadMain();
    // Goes through uint32_t so that a negative code is not sign-extended into the pointer: -1
    // travels as 0xFFFFFFFF, and join() returns 4294967295.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(code)));
}

int Thread::threadMain() {
    const int code = run();
    bool deleteSelf;
    {
        MutexLock lock(stateMutex_);
        running_ = false;
        kernelThreadId_ = 0;
        deleteSelf = detached_;
        if (detached_) started_ = false;
    }
    // Outside the lock's scope, because the mutex is a member of the object being deleted. Past
    // this point only locals may be used.
    if (deleteSelf) delete this;
    return code;
}

bool Thread::create(bool detached) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int error = 0;
    if (refused(name_)) {
        error = EAGAIN;
    } else if (stackKb_ < 0) {
        error = EINVAL;
    } else if (stackKb_ > 0) {
        // KB to bytes: 256 becomes 262144. A size the system does not accept comes back as an
        // error, and no thread is created.
        error = pthread_attr_setstacksize(&attr, static_cast<size_t>(stackKb_) << 10);
    }
    if (error == 0 && detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    if (error == 0) error = pthread_create(&handle, &attr, &Thread::entry, this);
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

bool Thread::start(bool detached) {
    // A detached thread may end, and delete this object, as soon as the state is let go.
    const char* name = name_;
    {
        MutexLock lock(stateMutex_);
        detached_ = detached;
        running_ = true;
        if (!create(detached)) {
            running_ = false;
            return false;
        }
        started_ = true;
    }
    // Past the state's lock, which the new thread takes before it runs.
    callCreatedHook(name);
    return true;
}

uint32_t Thread::join() {
    pthread_t handle;
    {
        MutexLock lock(stateMutex_);
        if (!hasHandle_) return 0;
        handle = handle_;
        // Given up under the lock, so that a second join() returns 0 instead of joining the same
        // handle twice, which is undefined.
        hasHandle_ = false;
    }
    void* result = nullptr;
    // Waited for without the lock: the ending thread needs stateMutex_ in threadMain(), so holding
    // it here would block both for good.
    pthread_join(handle, &result);
    MutexLock lock(stateMutex_);
    started_ = false;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(result));
}

void Thread::setPriority(int priority) {
    MutexLock lock(stateMutex_);
    priority_ = priority;
    // An id of 0 would make setpriority act on the caller. Before the thread runs the value is
    // only stored, and entry() applies it.
    if (kernelThreadId_ != 0) applyPriorityLocked();
}

void Thread::applyPriorityLocked() {
    // Linux keeps a nice value per thread; setpriority with a thread id changes only that one.
    setpriority(PRIO_PROCESS, static_cast<id_t>(kernelThreadId_), niceValueFor(priority_));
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
