// The audio engine on the dummy driver, not mixing: a test sound holds its voice until it is
// stopped, so "still playing" does not depend on how fast the test runs.
#include <gtest/gtest.h>

#include "audio/mixer/AudioTestFiles.h"

namespace {

class SilentAudio : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(TolmTest::startAudio());
        TolmTest::freezeMixing();
    }
};
const auto* const g_audio = ::testing::AddGlobalTestEnvironment(new SilentAudio);

}  // namespace
