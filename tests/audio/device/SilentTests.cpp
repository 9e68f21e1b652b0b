// Without an audio device the system runs silent.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/AudioDevice.h"
#include "audio/VoicePool.h"

using namespace Tolm;

// Callers need no special case for a silent system: locks still nest, and an allocation is refused
// as by a full pool, with the same message and the handle left at 99. The null root bus tells them
// apart.
TEST(SilentAudio, NoDeviceMeansNoBusesNoVoicesAndWorkingLocks) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_NE(initAudio(), 0u);
    EXPECT_EQ(rootBus(), nullptr);
    EXPECT_EQ(createBus(2, 48000, nullptr, 0), nullptr);
    EXPECT_EQ(voiceCount(), 0);
    lockAudio();
    lockAudio();
    unlockAudio();
    unlockAudio();
    VoiceHandle handle = 99;
    testing::internal::CaptureStdout();
    EXPECT_EQ(allocateVoices(0, 1, &handle), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not allocate channel\n");
    EXPECT_EQ(handle, 99);
}
