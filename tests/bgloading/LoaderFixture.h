#pragma once
// A scratch working folder, the renderer stand-in and a fresh loader per test.
#include <gtest/gtest.h>

#include <string>

#include "FakeRender.h"
#include "audio/mixer/AudioTestFiles.h"
#include "bgloading/DataRoot.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Eventually.h"

namespace TolmTest {

using Tolm::Test::eventually;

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
