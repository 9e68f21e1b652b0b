#pragma once
// A scratch working folder, the renderer stand-in and a fresh loader per test.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "FakeRender.h"
#include "audio/mixer/AudioTestFiles.h"
#include "bgloading/DataRoot.h"
#include "bgloading/ZQ_BGLoader_tolm.h"

namespace TolmTest {

// Waits up to five seconds for a condition another thread makes true.
template <typename Predicate>
bool eventually(Predicate predicate) {
    for (int i = 0; i < 500; ++i) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return predicate();
}

class LoaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        enterScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Tolm::setDataRoot("data");
        settle();
    }
    void TearDown() override { Tolm::setDataRoot("data"); }

    // Leaves the worker asleep on an empty queue with the loader paused, so that requests wait
    // for setPaused(false): a worker still starting would take them whatever the pause. Once a
    // load is finished and the queue is empty, the worker holds the launcher's mutex until it
    // sleeps, and isIdle takes that mutex.
    void settle() {
        loader.setPaused(false);
        Tolm::Sound_Buffer* primer = loader.loadSound("data/primer.wav", 0);
        ASSERT_TRUE(eventually([&] { return loader.payloadFinished(primer); }));
        (void)loader.isIdle();
        loader.setPaused(true);
        loader.releaseSound(primer);
    }

    FakeRender render;
    ZQ_BGLoader_tolm loader;
};

}  // namespace TolmTest
