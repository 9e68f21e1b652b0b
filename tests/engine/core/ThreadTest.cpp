#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/core/Thread.h"

#include "Eventually.h"

namespace {

using namespace std::chrono_literals;

using Tolm::Test::eventually;
using Tolm::Test::kHangBound;
using Tolm::Test::within;

class RecordingThread : public Tolm::Thread {
public:
    explicit RecordingThread(const char* name, int stackKb = 0, int exitCode = 7) : Thread(name, stackKb), exitCode_(exitCode) {}

    std::atomic<bool> ran{false};
    std::atomic<bool> release{true};
    std::string seenName;
    int seenNice = 0;

protected:
    int run() override {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        seenName = buffer;
        while (!release) std::this_thread::sleep_for(1ms);
        errno = 0;
        seenNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        ran = true;
        return exitCode_;
    }

private:
    int exitCode_;
};

class SelfDeletingThread : public Tolm::Thread {
public:
    explicit SelfDeletingThread(std::atomic<bool>& destroyed) : Thread("selfdelete"), destroyed_(destroyed) {}
    ~SelfDeletingThread() override { destroyed_ = true; }

protected:
    int run() override { return 0; }

private:
    std::atomic<bool>& destroyed_;
};

}  // namespace

TEST(Thread, StartRunsTheBodyAndJoinReturnsItsResult) {
    RecordingThread thread("a-rather-long-thread-name", 0, 42);
    thread.release = false;
    EXPECT_FALSE(thread.started());
    thread.start(false);
    EXPECT_TRUE(thread.started());
    EXPECT_TRUE(thread.running());
    thread.release = true;
    EXPECT_EQ(thread.join(), 42u);
    EXPECT_TRUE(thread.ran);
    EXPECT_FALSE(thread.running());
    EXPECT_FALSE(thread.started());
    EXPECT_EQ(thread.seenName, "a-rather-long-t");  // the system keeps 15 characters
    EXPECT_EQ(thread.join(), 0u);                    // a second join has nothing to wait for
}

TEST(Thread, CustomStackSizeIsUsable) {
    RecordingThread thread("stack", 256);
    thread.start(false);
    EXPECT_EQ(thread.join(), 7u);
    EXPECT_TRUE(thread.ran);
}

TEST(Thread, DetachedThreadDeletesItselfWhenItsBodyReturns) {
    std::atomic<bool> destroyed{false};
    auto* thread = new SelfDeletingThread(destroyed);
    thread->start(true);
    EXPECT_TRUE(eventually([&] { return destroyed.load(); }));
}

TEST(Thread, FailedCreationLeavesTheThreadNotStarted) {
    // A negative stack size is refused outright; a 2 TB stack is refused by the system
    // (unless memory overcommit is unconditional, where that case is skipped).
    for (int stackKb : {-1, INT_MAX}) {
        RecordingThread thread("refused", stackKb);
        Tolm::setDebuggerOutput(true);
        testing::internal::CaptureStderr();
        thread.start(false);
        const std::string log = testing::internal::GetCapturedStderr();
        Tolm::setDebuggerOutput(false);
        if (stackKb == INT_MAX && thread.started()) {
            thread.join();
            GTEST_SKIP() << "the system granted a 2 TB stack";
        }
        EXPECT_FALSE(thread.started()) << stackKb;
        EXPECT_FALSE(thread.running()) << stackKb;
        EXPECT_EQ(thread.join(), 0u);
        EXPECT_FALSE(thread.ran);
        EXPECT_NE(log.find("Thread 'refused' could not be created"), std::string::npos) << log;
    }
}

// Owners learn of a refused thread from start() itself; the refusal for tests takes only the
// threads of its name.
TEST(Thread, StartReportsWhetherTheThreadWasCreated) {
    Tolm::refuseThreadStarts("refused");
    RecordingThread refused("refused");
    RecordingThread other("other");
    EXPECT_FALSE(refused.start(false));
    EXPECT_TRUE(other.start(false));
    Tolm::refuseThreadStarts(nullptr);
    EXPECT_FALSE(refused.started());
    EXPECT_EQ(other.join(), 7u);
    EXPECT_TRUE(refused.start(false));
    EXPECT_EQ(refused.join(), 7u);
}

namespace {
// What the created hook below waits for, and how often it ran.
std::atomic<bool>* hookAwaits = nullptr;
std::atomic<int> hookCalls{0};
void waitForTheThreadsEnd() {
    ++hookCalls;
    // The new thread gets to run its body, and end, while its starter is held here: it takes
    // milliseconds, and a thread that cannot run before start() returns never ends meanwhile.
    EXPECT_TRUE(within(kHangBound, [] { return hookAwaits->load(); }))
        << "the thread did not run while its starter was held in the hook";
}
}  // namespace

// The created hook holds the starter from the moment the thread exists until start() returns:
// the thread runs meanwhile, to its end, and a detached one deletes itself without its starter
// touching it afterwards. Threads of other names pass by the hook.
TEST(Thread, TheCreatedHookHoldsTheStarterWhileTheThreadRuns) {
    std::atomic<bool> destroyed{false};
    hookAwaits = &destroyed;
    Tolm::setThreadCreatedHook("selfdelete", &waitForTheThreadsEnd);
    RecordingThread other("other");
    EXPECT_TRUE(other.start(false));
    EXPECT_EQ(other.join(), 7u);
    EXPECT_EQ(hookCalls, 0);
    EXPECT_TRUE((new SelfDeletingThread(destroyed))->start(true));
    EXPECT_EQ(hookCalls, 1);
    EXPECT_TRUE(destroyed);
    // A thread that could not run in the hook ends only now, and still sets `destroyed`.
    within(kHangBound, [&] { return destroyed.load(); });
    Tolm::setThreadCreatedHook(nullptr, nullptr);
    hookAwaits = nullptr;
}

TEST(Thread, PriorityIsAppliedBeforeAndAfterStart) {
    RecordingThread early("early");
    early.setPriority(Tolm::kPriorityLowest);
    early.start(false);
    early.join();
    EXPECT_EQ(early.seenNice, 10);

    RecordingThread late("late");
    late.release = false;
    late.start(false);
    late.setPriority(Tolm::kPriorityBelowNormal);
    late.release = true;
    late.join();
    EXPECT_EQ(late.seenNice, 5);
}
