// The launcher and the path-counted loader on fake resources whose loads wait on a latch the
// test opens: sharing and release, key order, pause, load-now, failed loads, and the waits
// that must not hold the path mutex while a load on the worker requests more resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/bgloader/ZQ_BGLoader_base.h"
#include "engine/core/Eventually.h"
#include "engine/core/HangGuard.h"
#include "engine/core/Thread.h"

namespace {

using namespace std::chrono_literals;

using Tolm::Test::eventually;

// What the fake loads did, in order, and the latch they wait on.
class Journal {
public:
    void record(const std::string& event) {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }
    std::vector<std::string> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Waits up to five seconds for an event.
    bool waitFor(const std::string& event) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return std::find(events_.begin(), events_.end(), event) != events_.end(); });
    }
    bool seen(const std::string& event) {
        std::lock_guard lock(mutex_);
        return std::find(events_.begin(), events_.end(), event) != events_.end();
    }
    void setOpen(bool open) {
        std::lock_guard lock(mutex_);
        open_ = open;
        changed_.notify_all();
    }
    void passLatch() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
    bool open_ = true;
};

class FakeResource : public ZQ_BGLoader_base::Resource {
public:
    FakeResource(Journal& journal, bool succeeds) : journal_(journal), succeeds_(succeeds) {}
    ~FakeResource() override { journal_.record("drop " + name()); }

    bool load(Tolm::IFile*) override {
        journal_.record("start " + name());
        thread = std::this_thread::get_id();
        journal_.passLatch();
        journal_.record("end " + name());
        return succeeds_;
    }
    const void* payload() const override { return &value; }

    int value = 0;
    std::thread::id thread;

protected:
    Journal& journal_;

private:
    bool succeeds_;
};

class FakeFactory : public ZQ_BGLoader_base::ResourceFactory {
public:
    FakeFactory(Journal& journal, bool succeeds = true) : journal_(journal), succeeds_(succeeds) {}
    ZQ_BGLoader_base::Resource* create() const override { return new FakeResource(journal_, succeeds_); }

private:
    Journal& journal_;
    bool succeeds_;
};

// A resource whose load, like a model's, requests a texture from the same loader after the
// latch and keeps it until the resource goes.
class ObjectLikeResource : public FakeResource {
public:
    ObjectLikeResource(Journal& journal, ZQ_BGLoader_base& loader) : FakeResource(journal, true), loader_(loader) {}
    ~ObjectLikeResource() override { loader_.release(texture_); }

    bool load(Tolm::IFile* file) override {
        FakeResource::load(file);
        texture_ = loader_.request("texture.dds", ZQ_BGLauncher::makeKey(8, 0), FakeFactory(journal_));
        return true;
    }

private:
    ZQ_BGLoader_base& loader_;
    ZQ_BGLoader_base::Resource* texture_ = nullptr;
};

class ObjectLikeFactory : public ZQ_BGLoader_base::ResourceFactory {
public:
    ObjectLikeFactory(Journal& journal, ZQ_BGLoader_base& loader) : journal_(journal), loader_(loader) {}
    ZQ_BGLoader_base::Resource* create() const override { return new ObjectLikeResource(journal_, loader_); }

private:
    Journal& journal_;
    ZQ_BGLoader_base& loader_;
};

class LoaderTest : public ::testing::Test {
protected:
    // Waits until the paused worker sleeps: one still starting would take the first request
    // whatever the pause.
    void settle() { ASSERT_TRUE(eventually([&] { return loader.sleeping(); })); }
    ZQ_BGLoader_base::Resource* request(const std::string& path, int64_t key, bool succeeds = true) {
        return loader.request(path, key, FakeFactory(journal, succeeds));
    }
    std::vector<std::string> loadsStarted() {
        std::vector<std::string> started;
        for (const std::string& event : journal.events()) {
            if (event.rfind("start ", 0) == 0) started.push_back(event.substr(6));
        }
        return started;
    }

    Journal journal;
    ZQ_BGLoader_base loader;
};

}  // namespace

TEST_F(LoaderTest, RequestsOfOnePathShareAResourceThatNeedsEveryRelease) {
    settle();
    ZQ_BGLoader_base::Resource* first = request("a.bin", ZQ_BGLauncher::makeKey(8, 0));
    ZQ_BGLoader_base::Resource* second = request("a.bin", ZQ_BGLauncher::makeKey(8, 0));
    ASSERT_EQ(first, second);
    EXPECT_EQ(first->references(), 2);
    EXPECT_EQ(first->name(), "a.bin");

    loader.release(first);
    EXPECT_EQ(loader.resourceCount(), 1u);
    EXPECT_FALSE(journal.seen("drop a.bin"));
    loader.release(second);
    EXPECT_EQ(loader.resourceCount(), 0u);
    EXPECT_TRUE(journal.seen("drop a.bin"));
    // Dropped from the queue without loading.
    EXPECT_TRUE(loadsStarted().empty());
    EXPECT_TRUE(loader.isIdle());
}

TEST_F(LoaderTest, QueueRunsByClassThenArrivalAndASmallerKeyMovesATaskForward) {
    settle();
    const struct {
        const char* path;
        int priorityClass;
    } requests[] = {{"sound", 9}, {"image", 8}, {"object", 7}, {"texture", 8}, {"model", 7}, {"late", 9}};
    for (const auto& r : requests) request(r.path, ZQ_BGLauncher::makeKey(r.priorityClass, 0));
    // A second request of a queued path under a smaller key moves it ahead of its class.
    request("late", ZQ_BGLauncher::makeKey(8, 0));
    EXPECT_FALSE(loader.isIdle());

    loader.setPaused(false);
    ASSERT_TRUE(journal.waitFor("end sound"));
    for (int i = 0; i < 500 && !loader.isIdle(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(loadsStarted(), (std::vector<std::string>{"object", "model", "image", "texture", "late", "sound"}));
    EXPECT_TRUE(loader.isIdle());
}

TEST_F(LoaderTest, RequestWhilePausedLoadsOnlyAfterResume) {
    settle();
    ZQ_BGLoader_base::Resource* resource = request("paused.bin", ZQ_BGLauncher::makeKey(8, 0));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(resource->state(), ZQ_BGLauncher::kQueued);
    EXPECT_TRUE(loadsStarted().empty());

    loader.setPaused(false);
    EXPECT_TRUE(loader.waitFor(resource));
    EXPECT_TRUE(resource->finished());
    EXPECT_FALSE(resource->failed());
    loader.release(resource);
}

TEST_F(LoaderTest, LoadNowOfATaskQueuedWhilePausedRunsItOnTheCallingThread) {
    settle();
    ZQ_BGLoader_base::Resource* queued = request("now.bin", ZQ_BGLauncher::makeKey(8, 0));
    ZQ_BGLoader_base::Resource* now = request("now.bin", ZQ_BGLauncher::kLoadNow);
    ASSERT_EQ(queued, now);
    EXPECT_TRUE(now->finished());
    EXPECT_EQ(static_cast<FakeResource*>(now)->thread, std::this_thread::get_id());
    EXPECT_TRUE(loader.isIdle());

    // A new path with the key never enters the queue either.
    ZQ_BGLoader_base::Resource* fresh = request("fresh.bin", ZQ_BGLauncher::kLoadNow);
    EXPECT_TRUE(fresh->finished());
    EXPECT_EQ(static_cast<FakeResource*>(fresh)->thread, std::this_thread::get_id());
    loader.release(fresh);
    loader.release(now);
    loader.release(queued);
    EXPECT_EQ(loader.resourceCount(), 0u);
}

TEST_F(LoaderTest, ReleasingALoadingResourceWaitsForItsLoad) {
    loader.setPaused(false);
    journal.setOpen(false);
    ZQ_BGLoader_base::Resource* resource = request("slow.bin", ZQ_BGLauncher::makeKey(8, 0));
    ASSERT_TRUE(journal.waitFor("start slow.bin"));

    auto released = std::async(std::launch::async, [&] { loader.release(resource); });
    EXPECT_EQ(released.wait_for(50ms), std::future_status::timeout);
    // The path entry stays during the wait: a new request finds the same resource.
    ZQ_BGLoader_base::Resource* again = request("slow.bin", ZQ_BGLauncher::makeKey(8, 0));
    EXPECT_EQ(again, resource);
    journal.setOpen(true);
    ASSERT_EQ(released.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(journal.seen("drop slow.bin"));
    EXPECT_TRUE(again->finished());

    loader.release(again);
    const std::vector<std::string> events = journal.events();
    const auto end = std::find(events.begin(), events.end(), "end slow.bin");
    const auto drop = std::find(events.begin(), events.end(), "drop slow.bin");
    EXPECT_TRUE(end < drop && drop != events.end());
}

// A model loading on the worker asks for its textures through the path mutex; a release or a
// load-now of that model on the main thread must not hold the mutex while it waits.
TEST_F(LoaderTest, WaitsForAnObjectLikeLoadDoNotHoldThePathMutex) {
    for (const bool loadNow : {false, true}) {
        SCOPED_TRACE(loadNow ? "load now" : "release");
        loader.setPaused(false);
        journal.setOpen(false);
        ZQ_BGLoader_base::Resource* object =
            loader.request("object.3dn", ZQ_BGLauncher::makeKey(7, 0), ObjectLikeFactory(journal, loader));
        ASSERT_TRUE(journal.waitFor("start object.3dn"));

        auto waited = std::async(std::launch::async, [&] {
            if (loadNow) {
                ZQ_BGLoader_base::Resource* same =
                    loader.request("object.3dn", ZQ_BGLauncher::kLoadNow, ObjectLikeFactory(journal, loader));
                EXPECT_TRUE(same->finished());
                loader.release(same);
            }
            loader.release(object);
        });
        std::this_thread::sleep_for(20ms);
        journal.setOpen(true);
        ASSERT_EQ(waited.wait_for(5s), std::future_status::ready) << "deadlock";
        // The texture was queued by the object and dropped (or loaded) with it.
        loader.setPaused(false);
        for (int i = 0; i < 500 && loader.resourceCount() != 0; ++i) std::this_thread::sleep_for(10ms);
        EXPECT_EQ(loader.resourceCount(), 0u);
    }
}

TEST_F(LoaderTest, FailedLoadFinishesAndIsKeptUntilItsLastRelease) {
    testing::internal::CaptureStdout();
    loader.setPaused(false);
    ZQ_BGLoader_base::Resource* resource = request("missing.bin", ZQ_BGLauncher::makeKey(8, 0), false);
    EXPECT_TRUE(loader.waitFor(resource));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failed to load missing.bin\n"), std::string::npos) << out;
    EXPECT_EQ(resource->state(), ZQ_BGLauncher::kDone);
    EXPECT_TRUE(resource->failed());
    EXPECT_TRUE(loader.isIdle());

    const void* payload = &static_cast<FakeResource*>(resource)->value;
    EXPECT_TRUE(loader.payloadFinished(payload));
    EXPECT_TRUE(loader.payloadFailed(payload));
    // No retry while held.
    ZQ_BGLoader_base::Resource* again = request("missing.bin", ZQ_BGLauncher::kLoadNow, true);
    EXPECT_EQ(again, resource);
    EXPECT_TRUE(again->failed());
    EXPECT_EQ(loadsStarted(), std::vector<std::string>{"missing.bin"});

    const int* held = &static_cast<FakeResource*>(resource)->value;
    loader.releasePayload(held);
    EXPECT_EQ(held, nullptr);
    loader.release(again);
    EXPECT_EQ(loader.resourceCount(), 0u);
    EXPECT_FALSE(loader.payloadFinished(payload));

    // After the last release the path is tried again.
    ZQ_BGLoader_base::Resource* retried = request("missing.bin", ZQ_BGLauncher::kLoadNow, true);
    EXPECT_FALSE(retried->failed());
    loader.release(retried);
}

TEST_F(LoaderTest, ReleasePayloadIgnoresNullAndUnknownPayloads) {
    int unknown = 0;
    int* payload = &unknown;
    loader.releasePayload(payload);
    EXPECT_EQ(payload, nullptr);
    loader.releasePayload(payload);
    loader.release(nullptr);
    EXPECT_FALSE(loader.payloadFinished(&unknown));
    EXPECT_FALSE(loader.payloadFailed(nullptr));
}

TEST(LoaderStop, DestroyingTheLoaderFinishesTheRunningLoadAndDropsTheQueue) {
    Journal journal;
    {
        ZQ_BGLoader_base loader;
        loader.setPaused(false);
        journal.setOpen(false);
        loader.request("running", ZQ_BGLauncher::makeKey(8, 0), FakeFactory(journal));
        ASSERT_TRUE(journal.waitFor("start running"));
        loader.request("queued", ZQ_BGLauncher::makeKey(8, 1), FakeFactory(journal));
        std::thread opener([&] {
            std::this_thread::sleep_for(20ms);
            journal.setOpen(true);
        });
        // The destroyer waits for the running load; the queued one never starts.
        Tolm::Test::HangGuard guard("the stop's wait for the running load");
        loader.stop();
        opener.join();
        EXPECT_TRUE(journal.seen("end running"));
    }
    EXPECT_FALSE(journal.seen("start queued"));
    EXPECT_TRUE(journal.seen("drop queued"));
    EXPECT_TRUE(journal.seen("drop running"));
}

// A task the stop dropped is idle again and no worker will take it: a load-now request must
// still return it finished, run on the caller's thread, and so must a request queued later.
TEST(LoaderStop, LoadNowAfterTheStopRunsADroppedOrLaterTaskOnTheCallingThread) {
    Journal journal;
    ZQ_BGLoader_base loader;
    ASSERT_TRUE(eventually([&] { return loader.sleeping(); }));
    ZQ_BGLoader_base::Resource* dropped = loader.request("dropped", ZQ_BGLauncher::makeKey(8, 0), FakeFactory(journal));
    {
        Tolm::Test::HangGuard guard("the stop of a sleeping worker");
        loader.stop();
    }
    ASSERT_EQ(dropped->state(), ZQ_BGLauncher::kIdle);
    ZQ_BGLoader_base::Resource* later = loader.request("later", ZQ_BGLauncher::makeKey(8, 0), FakeFactory(journal));

    for (ZQ_BGLoader_base::Resource* resource : {dropped, later}) {
        SCOPED_TRACE(resource->name());
        ZQ_BGLoader_base::Resource* now = loader.request(resource->name(), ZQ_BGLauncher::kLoadNow, FakeFactory(journal));
        ASSERT_EQ(now, resource);
        EXPECT_TRUE(now->finished());
        EXPECT_FALSE(now->failed());
        EXPECT_EQ(static_cast<FakeResource*>(now)->thread, std::this_thread::get_id());
        loader.release(now);
        loader.release(resource);
    }
    EXPECT_EQ(loader.resourceCount(), 0u);
}

// After the stop no worker takes a queued task, whether the stop dropped it or it was queued
// since: whoever waits for one hears that it did not run instead of waiting for ever.
TEST(LoaderStop, AWaitForATaskThatNoWorkerWillTakeReturnsThatItDidNotRun) {
    Journal journal;
    ZQ_BGLoader_base loader;
    ASSERT_TRUE(eventually([&] { return loader.sleeping(); }));
    auto waitInBackground = [&loader](ZQ_BGLoader_base::Resource* resource) {
        return std::async(std::launch::async, [&loader, resource] { return loader.waitFor(resource); });
    };
    ZQ_BGLoader_base::Resource* dropped = loader.request("dropped", ZQ_BGLauncher::makeKey(8, 0), FakeFactory(journal));
    std::future<bool> droppedWait = waitInBackground(dropped);
    EXPECT_EQ(droppedWait.wait_for(50ms), std::future_status::timeout);
    {
        Tolm::Test::HangGuard guard("the stop of a sleeping worker");
        loader.stop();
    }
    ZQ_BGLoader_base::Resource* later = loader.request("later", ZQ_BGLauncher::makeKey(8, 0), FakeFactory(journal));
    std::future<bool> laterWait = waitInBackground(later);

    for (auto [resource, wait] : {std::pair{dropped, &droppedWait}, std::pair{later, &laterWait}}) {
        SCOPED_TRACE(resource->name());
        const bool returned = wait->wait_for(5s) == std::future_status::ready;
        EXPECT_TRUE(returned) << "still waiting after the stop";
        if (returned) {
            EXPECT_FALSE(wait->get());
            EXPECT_FALSE(journal.seen("start " + resource->name()));
        } else {
            // Ends the wait so that the test can report: a load-now runs the task here.
            loader.release(loader.request(resource->name(), ZQ_BGLauncher::kLoadNow, FakeFactory(journal)));
        }
        loader.release(resource);
    }
    EXPECT_EQ(loader.resourceCount(), 0u);
}

// A launcher whose worker the system refused has nobody to queue for: each task runs on the
// caller as it is queued, as a load-now does, even one queued by a load that is running there.
TEST(LoaderWithoutWorker, EveryRequestLoadsOnTheCallingThread) {
    Journal journal;
    Tolm::refuseThreadStarts("BGlauncher");
    ZQ_BGLoader_base loader;
    Tolm::refuseThreadStarts(nullptr);
    ZQ_BGLoader_base::Resource* object =
        loader.request("object.3dn", ZQ_BGLauncher::makeKey(8, 0), ObjectLikeFactory(journal, loader));
    std::future<bool> wait = std::async(std::launch::async, [&loader, object] { return loader.waitFor(object); });
    const bool returned = wait.wait_for(5s) == std::future_status::ready;
    EXPECT_TRUE(returned) << "still waiting for a worker that never started";
    if (!returned) {
        // Ends the wait so that the test can report: a load-now runs the task here.
        loader.release(loader.request("object.3dn", ZQ_BGLauncher::kLoadNow, ObjectLikeFactory(journal, loader)));
    } else {
        EXPECT_TRUE(wait.get());
        EXPECT_EQ(static_cast<FakeResource*>(object)->thread, std::this_thread::get_id());
        EXPECT_TRUE(journal.seen("end texture.dds"));
    }
    loader.release(object);
    EXPECT_EQ(loader.resourceCount(), 0u);
}

TEST(LoaderKey, PriorityKeyPutsTheClassInTheHighHalf) {
    EXPECT_EQ(ZQ_BGLoader_base::priorityKey("no/such/file.dds", 8), int64_t{8} << 32);
    EXPECT_EQ(ZQ_BGLoader_base::priorityKey(nullptr, 7), int64_t{7} << 32);
    EXPECT_LT(ZQ_BGLauncher::kLoadNow, ZQ_BGLauncher::makeKey(0, 0));
}

TEST(LoaderThread, WorkerSleepsOnceWithoutRequests) {
    testing::internal::CaptureStdout();
    {
        ZQ_BGLoader_base loader;
        ASSERT_TRUE(eventually([&] { return loader.sleeping(); }));
        EXPECT_TRUE(loader.paused());
        EXPECT_TRUE(loader.isIdle());
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "BGLauncher thread sleeping...\n");
}
