#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/Condition.h"
#include "engine/core/Mutex.h"

#include "HangGuard.h"

namespace {

using namespace std::chrono_literals;

// Threads that each wait once on the condition, counting themselves in and out under the
// mutex the condition belongs to.
struct Waiters {
    Tolm::Mutex mutex;
    Tolm::Condition condition{mutex};
    int waiting = 0;
    int woken = 0;
    std::vector<std::thread> threads;

    void add(int count) {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this] {
                Tolm::MutexLock lock(mutex);
                ++waiting;
                condition.wait();
                --waiting;
                ++woken;
            });
        }
    }
    // Returns once count threads are inside wait(): they counted themselves in and released
    // the mutex in the same step as they drew their place in the condition.
    void untilWaiting(int count) {
        for (;;) {
            {
                Tolm::MutexLock lock(mutex);
                if (waiting == count) return;
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    // How many have woken: waits (up to five seconds) until at least `expected` have, so a
    // slow scheduler cannot fail the test, then a little longer so that any extra wake-up
    // would show.
    int wokenAfterAWhile(int expected) {
        for (int i = 0; i < 500 && wokenNow() < expected; ++i) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(100ms);
        return wokenNow();
    }
    int wokenNow() {
        Tolm::MutexLock lock(mutex);
        return woken;
    }
    ~Waiters() {
        Tolm::Test::HangGuard guard("the waiters' wake-up");
        for (auto& thread : threads) thread.join();
    }
};

}  // namespace

TEST(Condition, SignalWakesExactlyOneOfThreeWaiters) {
    Waiters w;
    w.add(3);
    w.untilWaiting(3);
    w.condition.signal();
    EXPECT_EQ(w.wokenAfterAWhile(1), 1);
    w.condition.signal();
    EXPECT_EQ(w.wokenAfterAWhile(2), 2);
    w.condition.broadcast();
    EXPECT_EQ(w.wokenAfterAWhile(3), 3);
}

TEST(Condition, SignalAndBroadcastWithoutWaitersAreLost) {
    Waiters w;
    w.condition.broadcast();
    w.condition.signal();
    w.add(1);
    w.untilWaiting(1);
    EXPECT_EQ(w.wokenAfterAWhile(0), 0);
    w.condition.signal();
    EXPECT_EQ(w.wokenAfterAWhile(1), 1);
}

TEST(Condition, BroadcastWakesOnlyThoseAlreadyWaiting) {
    Waiters w;
    w.add(2);
    w.untilWaiting(2);
    w.condition.broadcast();
    EXPECT_EQ(w.wokenAfterAWhile(2), 2);
    w.add(1);
    w.untilWaiting(1);
    EXPECT_EQ(w.wokenAfterAWhile(2), 2);
    w.condition.signal();
    EXPECT_EQ(w.wokenAfterAWhile(3), 3);
}

// A producer and a consumer handing over items one at a time: no hand-over may be lost.
TEST(Condition, HandOverLoopLosesNothing) {
    Tolm::Mutex mutex;
    Tolm::Condition changed(mutex);
    int slot = 0;  // 0 empty, otherwise the item
    long sum = 0;
    constexpr int kItems = 2000;
    // A lost hand-over leaves both sides waiting.
    Tolm::Test::HangGuard guard("the hand-over of every item");
    std::thread consumer([&] {
        Tolm::MutexLock lock(mutex);
        for (int received = 0; received < kItems; ++received) {
            while (slot == 0) changed.wait();
            sum += slot;
            slot = 0;
            changed.signal();
        }
    });
    {
        Tolm::MutexLock lock(mutex);
        for (int item = 1; item <= kItems; ++item) {
            while (slot != 0) changed.wait();
            slot = item;
            changed.signal();
        }
    }
    consumer.join();
    EXPECT_EQ(sum, static_cast<long>(kItems) * (kItems + 1) / 2);
}

// A thread holding the mutex twice waits: the signaller must get the mutex, and the waiter
// must be back at depth two afterwards (releasing one level still keeps others out).
TEST(Condition, WaitAtDepthTwoReleasesEveryLevelAndRestoresThem) {
    Tolm::Mutex mutex;
    Tolm::Condition changed(mutex);
    std::atomic<bool> waiting{false};
    std::atomic<bool> innerReleased{false};
    std::atomic<bool> probed{false};
    std::atomic<bool> outerReleased{false};
    std::atomic<bool> ready{false};
    std::thread waiter([&] {
        Tolm::MutexLock outer(mutex);
        {
            Tolm::MutexLock inner(mutex);
            waiting = true;
            while (!ready) changed.wait();
        }
        innerReleased = true;
        while (!probed) std::this_thread::sleep_for(1ms);
        outer.unlock();
        outerReleased = true;
    });
    while (!waiting) std::this_thread::sleep_for(1ms);

    // A plain lock() would hang the test if the waiter kept a level: poll with a deadline.
    bool got = false;
    for (int i = 0; i < 500 && !(got = mutex.tryLock()); ++i) std::this_thread::sleep_for(10ms);
    ready = true;
    changed.signal();
    if (!got) {
        probed = true;
        waiter.join();
        FAIL() << "the waiter kept the mutex while waiting";
    }
    mutex.unlock();

    while (!innerReleased) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(mutex.tryLock()) << "the waiter came back holding one level only";
    probed = true;
    while (!outerReleased) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
    waiter.join();
}

namespace {

// The first signal of the hand-over test is held between releasing its waiter and waking it,
// until a waiter has left wait() or half a second has passed.
std::atomic<int> leftWait{0};
std::atomic<bool> firstSignalHeld{false};
std::atomic<int> leftWhileHeld{-1};

void holdFirstSignal() {
    if (firstSignalHeld.exchange(true)) return;
    for (int i = 0; i < 50 && leftWait.load() == 0; ++i) std::this_thread::sleep_for(10ms);
    leftWhileHeld = leftWait.load();
}

}  // namespace

// A waiter may destroy the condition as soon as it has left wait() (a one-shot hand-over whose
// signaller does not hold the owner's mutex), so no waiter may leave before the signal that
// released it has sent its wake. The first of two signals is held between the two steps while
// the second wakes every waiter: the first signal's waiter must still be inside.
TEST(Condition, NoWaiterLeavesBeforeTheSignalThatReleasedItIsDone) {
    Tolm::Mutex mutex;
    Tolm::Condition condition{mutex};
    int waiting = 0;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            Tolm::MutexLock lock(mutex);
            ++waiting;
            condition.wait();
            ++leftWait;
        });
    }
    for (;;) {
        {
            Tolm::MutexLock lock(mutex);
            if (waiting == 2) break;
        }
        std::this_thread::sleep_for(1ms);
    }
    Tolm::Condition::setReleasedHookForTests(&holdFirstSignal);
    std::thread first([&] { condition.signal(); });
    while (!firstSignalHeld.load()) std::this_thread::sleep_for(1ms);
    condition.signal();
    first.join();
    Tolm::Condition::setReleasedHookForTests(nullptr);
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(leftWhileHeld.load(), 0) << "a waiter left wait() while the signal that released it was still under way";
    EXPECT_EQ(leftWait.load(), 2);
}
