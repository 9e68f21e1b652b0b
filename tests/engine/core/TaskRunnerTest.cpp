#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/TaskRunner.h"

#include "Eventually.h"
#include "HangGuard.h"

namespace {

using namespace std::chrono_literals;
using Tolm::TaskRunner;

using Tolm::Test::eventually;

// Records which tasks ran, in order, and on which thread.
struct Journal {
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
};

struct Entry {
    Entry(Journal* j, int n, std::atomic<bool>* g = nullptr) : journal(j), number(n), gate(g) {}
    Journal* journal;
    int number;
    std::atomic<bool>* gate;  // the task waits for it when set
    std::atomic<bool> started{false};
};

void record(void* data) {
    auto* entry = static_cast<Entry*>(data);
    entry->started = true;
    if (entry->gate)
        while (!entry->gate->load()) std::this_thread::sleep_for(1ms);
    std::lock_guard lock(entry->journal->mutex);
    entry->journal->ran.push_back(entry->number);
    entry->journal->threads.push_back(std::this_thread::get_id());
}

TaskRunner::Task taskFor(Entry& entry) { return {&record, &entry, u"entry", 2}; }

TEST(TaskRunner, RunsTasksInQueueOrderOnItsOwnThread) {
    TaskRunner runner(5);
    Journal journal;
    std::vector<std::unique_ptr<Entry>> entries;
    for (int i = 0; i < 20; ++i) entries.push_back(std::make_unique<Entry>(&journal, i));
    // Tasks queued before the thread starts wait for it.
    for (int i = 0; i < 10; ++i) runner.enqueue(taskFor(*entries[i]));
    runner.start(false);
    for (int i = 10; i < 20; ++i) runner.enqueue(taskFor(*entries[i]));
    runner.waitIdle();
    EXPECT_EQ(runner.queuedTasks(), 0u);
    ASSERT_EQ(journal.ran.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(journal.ran[i], i);
        EXPECT_EQ(journal.threads[i], journal.threads[0]);
    }
    EXPECT_NE(journal.threads[0], std::this_thread::get_id());
    runner.stop();
    EXPECT_FALSE(runner.started());
}

TEST(TaskRunner, StopDuringATaskLetsItFinishAndDropsTheRest) {
    TaskRunner runner(3);
    runner.start(false);
    Journal journal;
    std::atomic<bool> gate{false};
    Entry running{&journal, 1, &gate};
    Entry second{&journal, 2}, third{&journal, 3};
    runner.enqueue(taskFor(running));
    runner.enqueue(taskFor(second));
    runner.enqueue(taskFor(third));
    ASSERT_TRUE(eventually([&] { return running.started.load(); }));

    std::atomic<bool> idleReturned{false};
    std::thread waiter([&] {
        runner.waitIdle();
        idleReturned = true;
    });
    std::thread stopper([&] { runner.stop(); });
    // The quit task sits in front of the running one.
    ASSERT_TRUE(eventually([&] { return runner.queuedTasks() == 4; }));
    EXPECT_FALSE(idleReturned.load());
    gate = true;
    {
        Tolm::Test::HangGuard guard("the stop and the wait for its dropped tasks");
        stopper.join();
        waiter.join();  // a dropped tail must not leave a waiter hanging
    }
    EXPECT_TRUE(idleReturned.load());
    EXPECT_EQ(journal.ran, std::vector<int>{1});
    EXPECT_EQ(runner.queuedTasks(), 0u);
}

TEST(TaskRunner, StopOfAnIdleOrUnstartedRunnerReturns) {
    TaskRunner never(3);
    never.stop();  // not started: nothing to join
    TaskRunner idle(5);
    idle.start(false);
    idle.waitIdle();
    idle.stop();
    EXPECT_FALSE(idle.started());
    EXPECT_EQ(idle.queuedTasks(), 0u);
}

// A runner whose thread is not running has nobody to take its tasks: a wait for them returns at
// once and drops them, so that a later start does not run work whose waiter has moved on.
TEST(TaskRunner, WaitIdleWithoutARunningThreadReturnsAndDropsTheTasks) {
    const struct {
        const char* state;
        void (*reach)(TaskRunner&);
    } cases[] = {
        {"never started", [](TaskRunner&) {}},
        {"start refused",
         [](TaskRunner& runner) {
             Tolm::refuseThreadStarts("tasks");
             EXPECT_FALSE(runner.start(false));
             Tolm::refuseThreadStarts(nullptr);
         }},
        {"stopped",
         [](TaskRunner& runner) {
             runner.start(false);
             runner.stop();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        TaskRunner runner(5);
        c.reach(runner);
        Journal journal;
        Entry entry{&journal, 1};
        runner.enqueue(taskFor(entry));
        std::future<void> wait = std::async(std::launch::async, [&runner] { runner.waitIdle(); });
        const bool returned = wait.wait_for(5s) == std::future_status::ready;
        EXPECT_TRUE(returned) << "still waiting for a thread that is not running";
        if (!returned) {
            runner.start(false);  // runs the task, which ends the wait, so that the test can report
            wait.get();
            runner.stop();
            continue;
        }
        EXPECT_EQ(runner.queuedTasks(), 0u);
        runner.start(false);
        runner.stop();
        EXPECT_TRUE(journal.ran.empty());
    }
}

TEST(TaskRunner, TheEnginesRunnersHaveTheirIdsAndWaitToBeStarted) {
    EXPECT_EQ(Tolm::frameTaskRunner.id(), 3);
    EXPECT_EQ(Tolm::deviceTaskRunner.id(), 5);
    EXPECT_FALSE(Tolm::frameTaskRunner.started());
    EXPECT_STREQ(Tolm::deviceTaskRunner.name(), "tasks");
}

}  // namespace
