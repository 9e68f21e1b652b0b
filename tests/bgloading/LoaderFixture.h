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

// Waits up to ten seconds for a condition another thread makes true.
template <typename Predicate>
bool eventually(Predicate predicate) {
    for (int i = 0; i < 1000; ++i) {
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

    // Waits until the paused worker sleeps: one still starting would take the first request
    // whatever the pause.
    void settle() { ASSERT_TRUE(eventually([&] { return loader.sleeping(); })); }

    FakeRender render;
    ZQ_BGLoader_tolm loader;
};

}  // namespace TolmTest
